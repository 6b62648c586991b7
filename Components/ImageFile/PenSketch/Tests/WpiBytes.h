#pragma once
// WPI packets made byte by byte, for the pen-sketch tests and benchmarks.

#include <initializer_list>
#include <string>

namespace WpiBytes {


inline std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v & 0xFF));
    return out;
}

// The file descriptor of a file of coordinates (format 2).
inline std::string descriptor()
{
    return bytes({0x01, 0x06, 0x01, 0x02, 0x00, 0x00});
}

// A coordinate packet of the raw values X and Y (pen x = (X + 5) / 10, y = (Y + 2.5) / 5).
inline std::string coordinate(int X, int Y)
{
    return bytes({0x61, 0x06, X >> 8, X, Y >> 8, Y});
}

inline std::string pressure(int algorithm, int high, int low)
{
    return bytes({0x64, 0x06, algorithm, 0, high, low});
}

inline std::string tilt(int x, int y)
{
    return bytes({0x65, 0x06, x, y, 0, 0});
}

inline std::string timestamp(int kind, int b1, int b2, int b3)
{
    return bytes({0xC2, 0x06, kind, b1, b2, b3});
}

inline std::string status(int s)
{
    return bytes({0xF1, 0x03, s});
}

// A packet of another tag (skipped by the parser): tag, length byte, payload.
inline std::string otherPacket(int tag, int lengthByte, const std::string& payload)
{
    return bytes({tag, lengthByte}) + payload;
}

// A WPI file of layers x strokes x points: each stroke a pen-down, its points on a slanted line
// with rising pressure, then a pen-up; a status 0x80 between layers.
inline std::string sketch(int layers, int strokes, int points)
{
    std::string out = descriptor();
    for (int l = 0; l < layers; ++l) {
        if (l > 0)
            out += status(0x80);
        for (int s = 0; s < strokes; ++s) {
            out += status(0x01);
            for (int p = 0; p < points; ++p) {
                out += pressure(1, (p * 16) >> 8 & 0x0F, p * 16);
                out += coordinate((10 * p + 3 * s) % 20000, (5 * p + 40 * s + 7 * l) % 20000);
            }
            out += status(0x00);
        }
    }
    return out;
}

} // namespace WpiBytes
