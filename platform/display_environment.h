#pragma once
// What the environment says about the screen, read before the toolkit starts: whether a
// window can open at all, and whether an operator is looking at it (an offscreen or
// minimal platform draws into memory, so nobody could answer a question there).

namespace platform {

// The environment names a display for the toolkit, or its offscreen platform.
bool HasDisplay();

// A display an operator looks at: not one that draws into memory.
bool HasDesktop();

}  // namespace platform
