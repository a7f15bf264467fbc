#pragma once
// A warning the operator reads while the window behind it goes on: the box runs no modal
// loop of its own, so the queue keeps ticking and the status bar blinking, and it deletes
// itself once closed. Over `parent`, titled "Tessaro". User-interface thread only.

#include <string_view>

class QWidget;

void ShowNonModalWarning(QWidget* parent, std::string_view text);
