// Test code stops at undefined behaviour with a trap instruction (see tests/CMakeLists.txt).
// AddressSanitizer reports the trap as it reports a bad access, with the stack and the line
// that trapped; without this it would leave the signal to kill the test unexplained. Weak,
// so that a program with options of its own links all the same.
extern "C" __attribute__((weak)) const char* __asan_default_options() { return "handle_sigill=1"; }
