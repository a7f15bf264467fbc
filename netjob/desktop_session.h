#pragma once
// Whether jobnetd runs where it can show a window and ask its operator: a session with a
// display. Qt's offscreen and minimal platforms draw nowhere, so a question asked there
// would wait for an answer for ever.

#include <cstdlib>
#include <functional>

namespace netjob {

// Looks up an environment variable: its value, or null when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// True when QT_QPA_PLATFORM names a platform that shows windows, or, without it, when
// DISPLAY or WAYLAND_DISPLAY is set.
bool HasDisplay(const EnvironmentLookup& lookup = std::getenv);

}  // namespace netjob
