// Fontconfig keeps its caches for the life of the process once a window shows text, and
// the leak checker would report them when the program ends. Every test program carries
// this list, so a test that opens a window needs nothing of its own. Weak, so that a
// program whose test still names its own list links all the same.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
