// The window as the desktop's table of backends opens it. SDL and everything of the window live
// in a module of their own, cafe-orsa-window.so, which the program loads only when a window is
// asked for: a headless run neither links nor loads SDL. An executable that opens windows itself
// (the window's tests and benchmarks) links the window instead (orsa_host_window) and calls
// LinkWindow() first.
#pragma once

#include <memory>
#include <string>

#include "host/core/host_backend.h"
#include "host/core/options.h"
#include "host/core/script.h"

// Opens the window for a run with `options`, playing `steps`; null with a one-line reason in
// `error` and the exit code in `exitCode` when it cannot.
using OpenWindowFunction = std::unique_ptr<HostBackend> (*)(const HostOptions& options,
                                                            script::Script steps,
                                                            std::string& error, int& exitCode);

// The window's own opener (window.cpp, in the module or linked).
std::unique_ptr<HostBackend> OpenWindow(const HostOptions& options, script::Script steps,
                                        std::string& error, int& exitCode);

// The desktop's table opens windows with `open` from now on, not through the module
// (backends.cpp).
void SetWindowOpener(OpenWindowFunction open);

// Makes the desktop's table open the window linked into this executable (window.cpp).
void LinkWindow();

// The module's entry, looked up by this name once it is loaded: the opener.
extern "C" OpenWindowFunction orsa_window_opener();
