/*
 * Builds the size dialogs' range message by filling the localised sentence's two placeholders in
 * turn.
 */
#include "TpDialogTexts.h"

#include "TpFileMessages.h"

awString::IString TpDialogTexts::sValueBetween(const std::string& low, const std::string& high)
{
    std::string text =
        TpFileMessages::sLocalized("A value between %S and %S is required. The nearest value was substituted.").asUTF8();
    for (const std::string* value : {&low, &high}) {
        // The low value replaces the first placeholder, so the second pass finds the next one. A
        // translation lacking a placeholder keeps its text.
        const std::size_t at = text.find("%S");
        if (at != std::string::npos)
            text.replace(at, 2, *value);
    }
    return awString::IString(text.c_str(), awString::eUTF8);
}
