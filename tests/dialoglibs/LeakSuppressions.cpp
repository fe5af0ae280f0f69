// Read by LeakSanitizer in sanitizer builds: fontconfig keeps its
// configuration, loaded for Qt's font database, until the process ends, and
// on a real X server Qt's D-Bus connection keeps libdbus's buffers likewise.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n";
}
