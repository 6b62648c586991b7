#ifndef AW_STRING_LOCALE_H
#define AW_STRING_LOCALE_H

namespace awString {

// Sets the process locale from the environment (setlocale(LC_ALL, "")) and, when the resulting
// character encoding is not UTF-8 (a process started under LANG=C, for instance), switches the
// character-type category to "C.UTF-8" so that file names and texts in encoding 0 keep their
// non-ASCII characters instead of turning into '?'. LC_NUMERIC stays "C" so that numbers written
// and read with printf/strtod in the system's files always use '.'. Call once at process start, before any other
// thread runs: setlocale is not thread-safe. Returns true when the character type is UTF-8 after.
bool setUpProcessLocale();

} // namespace awString

#endif
