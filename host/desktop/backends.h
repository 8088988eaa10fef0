// The desktop's backends: the headless player, asked for by --headless, and the window, which
// every other run gets (a build without SDL has none and says so).
#pragma once

#include "host/core/backends.h"

BackendTable DesktopBackends();
