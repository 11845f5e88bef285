// LeakSanitizer reads these when the tests run under it: fontconfig keeps its parsed
// configuration and cairo its scaled fonts for the whole process, filled on first use by the
// whole-renderer fixtures, and neither is freed before exit.

extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libcairo.so\n"; }
