// Fontconfig keeps caches for the life of the process and never frees them; text
// measuring in these tests loads it. Read by LeakSanitizer in the sanitizer build.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
