#pragma once
// zembra-pack studio: serves Zembra Studio for a folder or a manifest on
// 127.0.0.1 until Ctrl-C (or SIGTERM), and opens it in the browser.

#include <string>

int RunStudio(const std::string& show, int port, bool openBrowser);
