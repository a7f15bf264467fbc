#pragma once
// The pictures of the toolbar's buttons, drawn by the program so that they look the same
// on every desktop.

#include <QIcon>

// The side of a button's picture, in pixels.
inline constexpr int kToolbarIconSize = 16;

// The picture of a command's button; a null icon for a command without one (its button
// shows its text).
QIcon ToolbarIcon(int commandId);
