#pragma once
// The lines of a text file (the stand-in sender's record), without their line feeds.

#include <fstream>
#include <string>
#include <vector>

inline std::vector<std::string> readRecordLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Whether text is pattern with each '#' standing for one or more decimal digits.
inline bool matchesWithNumbers(const std::string& text, const std::string& pattern)
{
    std::size_t at = 0;
    for (char expected : pattern) {
        if (expected != '#') {
            if (at >= text.size() || text[at] != expected)
                return false;
            ++at;
            continue;
        }
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        if (at == start)
            return false;
    }
    return at == text.size();
}
