#pragma once

#include "awStringCString.h"
#include "awStringIString.h"
#include "awVector.h"

// Splitting text at a one-character separator or at line ends.
namespace awUtil {

// The pieces of `text` between separators, in order. Separators at the start or side by side
// give empty pieces unless skipEmpty is set; a separator at the very end gives no empty last
// piece. With keepSeparators each separator is returned as a one-character piece of its own,
// in place (and is never dropped by skipEmpty). An empty text gives no pieces.
//     "a,,b" -> "a", "", "b"    skipEmpty: "a", "b"    keepSeparators: "a", ",", ",", "b"
aw::vector<awString::CString> split(const awString::CString& text, char separator, bool skipEmpty = false,
                                    bool keepSeparators = false);
aw::vector<awString::IString> split(const awString::IString& text, wchar_t separator, bool skipEmpty = false,
                                    bool keepSeparators = false);

// The lines of `text`, split at every '\n' and every '\r' (so "\r\n" ends a line and adds an
// empty one), without their end characters. An empty text gives one empty line, and a text
// that ends with a line end gives a final empty line.
aw::vector<awString::CString> splitMultiLines(const awString::CString& text);

} // namespace awUtil
