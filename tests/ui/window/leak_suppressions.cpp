// Fontconfig keeps the font patterns it builds for the life of the process; the leak checker is
// told to ignore those, and nothing else.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
