#include "show/show_state.h"

#include "show/bg_loader.h"
#include "show/package.h"
#include "vcl/Registry.h"

// Out of line: the owned types are only declared in the header.
TShowState::TShowState() = default;
TShowState::~TShowState() = default;
TShowState::TShowState(TShowState&&) noexcept = default;
TShowState& TShowState::operator=(TShowState&&) noexcept = default;
