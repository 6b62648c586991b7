#include "awStringLocale.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <strings.h>

namespace awString {

namespace {

bool localeCodesetIsUTF8()
{
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
}

} // namespace

bool setUpProcessLocale()
{
    // An environment naming a locale that is not installed makes setlocale fail and leaves "C".
    if (!std::setlocale(LC_ALL, ""))
        std::setlocale(LC_ALL, "C");
    // Numbers in preference, recording and brush files are written and read with printf/strtod:
    // they must always use '.' whatever the user's region says.
    std::setlocale(LC_NUMERIC, "C");
    if (!localeCodesetIsUTF8()) {
        if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
            std::setlocale(LC_CTYPE, "C.utf8");
    }
    return localeCodesetIsUTF8();
}

} // namespace awString
