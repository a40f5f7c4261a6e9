#pragma once
// Event handler types of the class library's components.

#include <functional>

class TComponent;

// A handler told which component raised the event.
using TNotifyEvent = std::function<void(TComponent* sender)>;
