#pragma once
// Reader of localized-strings files: a sequence of  "key" = "value";  pairs with C comments,
// quoted strings taking the escapes \" \\ \n \t \r and \Uxxxx, and unquoted words of letters,
// digits and _ . - / : $. A pair without "= value" maps the key to itself. Text is UTF-16 when
// the file starts with a UTF-16 byte-order mark, else UTF-8.

#include <map>
#include <string>
#include <vector>

namespace awStringsFileImpl {

// Fills table from the file's bytes; answers false and leaves table empty on a syntax error or
// text that is not valid in its encoding.
bool parse(const std::vector<unsigned char>& bytes, std::map<std::wstring, std::wstring>& table);

}  // namespace awStringsFileImpl
