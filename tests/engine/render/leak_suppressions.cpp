// Fontconfig keeps its configuration and font matches for the life of the process (Pango's
// shared font map holds them), which the leak checker would report at exit.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif
