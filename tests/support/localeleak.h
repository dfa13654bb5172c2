#pragma once

// glibc keeps a few bytes of a locale loaded through LOCPATH (the locales
// the tests compile) for the life of the process; in a LeakSanitizer build
// that is not the program's leak. Included by one source of a test program.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:__argz_add_sep\n";
}
