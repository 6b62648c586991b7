#pragma once
// Files of many small layers in each layered format the readers take (TZD, PSD, WPI and InkML
// pen sketches), made byte by byte for the layer-flood tests and benchmarks. Layer i (from the
// bottom) of a TZD or PSD file is named "L<i>"; the canvas is 64 by 64.

#include "PenSketch/Tests/WpiBytes.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace LayerFloodFiles {

constexpr int kSide = 64;

inline void be16(std::string& out, std::uint32_t v)
{
    out.push_back(static_cast<char>(v >> 8 & 0xFF));
    out.push_back(static_cast<char>(v & 0xFF));
}

inline void be32(std::string& out, std::uint32_t v)
{
    be16(out, v >> 16);
    be16(out, v & 0xFFFF);
}

// Built by appending: GCC 12 warns falsely (-Wrestrict) about "L" + std::to_string(i) when inlined.
inline std::string layerName(int i)
{
    std::string name = "L";
    name += std::to_string(i);
    return name;
}

// Version 3: empty records (no pixels, mask, styles or resources), then a grey composite; the
// whole stream deflated.
inline std::string tzd(int layers)
{
    std::string s;
    be16(s, 3);
    be16(s, 0);
    be32(s, kSide);
    be32(s, kSide);
    be16(s, static_cast<std::uint32_t>(layers));
    be32(s, 0);
    for (int i = 0; i < layers; ++i) {
        std::string r;
        const std::string name = layerName(i + 1);
        be16(r, static_cast<std::uint32_t>(name.size()));
        r += name;
        r.push_back(0); // type
        for (int v = 0; v < 4; ++v)
            be32(r, 0); // x, y, width, height
        r += std::string("\x64\x01\x00\x00", 4); // opacity 100, visible, normal, unlocked
        be32(r, 0); // pixel bytes
        be32(r, 0); // mask
        r.push_back(0); // styles
        be16(r, 0); // resources
        be32(s, static_cast<std::uint32_t>(r.size()));
        s += r;
    }
    const auto at = static_cast<std::uint32_t>(s.size());
    for (int i = 0; i < 4; ++i)
        s[14 + static_cast<std::size_t>(i)] = static_cast<char>(at >> (24 - 8 * i) & 0xFF);
    for (int i = 0; i < kSide * kSide; ++i)
        be32(s, 0xFF808080u);
    uLongf size = compressBound(static_cast<uLong>(s.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(s.data()),
                  static_cast<uLong>(s.size()), 6) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

// An 8-bit RGB PSD of side by side pixels whose layers have the rectangles rect(i) (top, left,
// bottom, right) and four channels (transparency, red, green, blue), each of whose stored
// bytes (compression word first) channel(i, id) gives, and the names name(i) (none when
// empty); the merged image grey and RLE-packed.
template <class Rect, class Channel, class Name>
std::string psdOf(int side, int layers, Rect rect, Channel channel, Name name)
{
    std::string out = "8BPS";
    be16(out, 1);
    out.append(6, '\0');
    be16(out, 3);
    be32(out, static_cast<std::uint32_t>(side));
    be32(out, static_cast<std::uint32_t>(side));
    be16(out, 8);
    be16(out, 3);
    be32(out, 0); // colour mode data
    be32(out, 0); // resources
    std::string info;
    be16(info, static_cast<std::uint32_t>(layers));
    std::string channels;
    for (int i = 0; i < layers; ++i) {
        for (std::uint32_t v : rect(i))
            be32(info, v);
        be16(info, 4);
        for (int id : {-1, 0, 1, 2}) {
            const std::string bytes = channel(i, id);
            be16(info, static_cast<std::uint32_t>(id));
            be32(info, static_cast<std::uint32_t>(bytes.size()));
            channels += bytes;
        }
        info += "8BIMnorm";
        info += std::string("\xFF\x00\x00\x00", 4);
        const std::string named = name(i);
        std::string extra;
        be32(extra, 0); // mask
        be32(extra, 0); // blending ranges
        extra.push_back(static_cast<char>(named.size())); // a Pascal string padded to 4
        extra += named;
        extra.append((named.size() + 4) / 4 * 4 - 1 - named.size(), '\0');
        be32(info, static_cast<std::uint32_t>(extra.size()));
        info += extra;
    }
    info += channels;
    if (info.size() % 2)
        info.push_back(0);
    std::string section;
    be32(section, static_cast<std::uint32_t>(info.size()));
    section += info;
    be32(section, 0); // global mask
    be32(out, static_cast<std::uint32_t>(section.size()));
    out += section;
    // The merged image grey, RLE-packed in runs of 128.
    std::string row;
    for (int left = side; left > 0; left -= 128) {
        row.push_back(static_cast<char>(257 - std::min(left, 128)));
        row.push_back('\x80');
    }
    be16(out, 1);
    for (int r = 0; r < 3 * side; ++r)
        be16(out, static_cast<std::uint32_t>(row.size()));
    for (int r = 0; r < 3 * side; ++r)
        out += row;
    return out;
}

inline std::string noName(int) { return {}; }

// 8-bit RGB; each layer one opaque pixel, its four channels raw, spread over the canvas.
inline std::string psd(int layers)
{
    return psdOf(
        kSide, layers,
        [](int i) {
            const auto x = static_cast<std::uint32_t>(i % kSide), y = static_cast<std::uint32_t>(i / kSide % kSide);
            return std::array<std::uint32_t, 4>{y, x, y + 1, x + 1};
        },
        [](int i, int id) {
            const int sample = id == -1 ? 255 : id == 0 ? (i & 255) : id == 1 ? 0 : 128;
            return std::string(2, '\0') + static_cast<char>(sample);
        },
        [](int i) { return layerName(i + 1); });
}

// Layers the size of a side by side canvas, all transparent, zip-packed (a few kilobytes a
// layer whatever the canvas): the transparency 0 and the colour white, as a painting program
// leaves a cleared layer. Read as QVX (colour taken as premultiplied) the colour stays white.
inline std::string psdTransparent(int layers, int side)
{
    const std::size_t plane = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
    std::string packed[2];
    for (int k = 0; k < 2; ++k) {
        const std::string raw(plane, k == 0 ? '\0' : '\xFF');
        uLongf size = compressBound(static_cast<uLong>(plane));
        std::string out(size, '\0');
        if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                      static_cast<uLong>(plane), 9) != Z_OK)
            return {};
        out.resize(size);
        packed[k] = std::string("\0\x02", 2) + out;
    }
    const auto s = static_cast<std::uint32_t>(side);
    return psdOf(
        side, layers, [s](int) { return std::array<std::uint32_t, 4>{0, 0, s, s}; },
        [&packed](int, int id) { return packed[id == -1 ? 0 : 1]; }, noName);
}

// Layers of one opaque pixel (cells = 1) or one opaque page of 128 by 128 (cells = 128), each
// on a page of its own as far as the side by side canvas has pages, then again from the first:
// every layer takes one page. The pages RLE-packed.
inline std::string psdOnePage(int layers, int side, int cells)
{
    const int across = side / 128;
    const auto n = static_cast<std::uint32_t>(cells);
    std::string row; // one RLE row of cells bytes of 255, its count first
    if (cells == 1) {
        row = std::string("\x00\xFF", 2);
    } else {
        row = std::string(1, static_cast<char>(257 - cells)) + "\xFF";
    }
    std::string plane("\0\x01", 2);
    for (int r = 0; r < cells; ++r)
        be16(plane, static_cast<std::uint32_t>(row.size()));
    for (int r = 0; r < cells; ++r)
        plane += row;
    return psdOf(
        side, layers,
        [across, n](int i) {
            const int page = i % (across * across);
            const auto top = static_cast<std::uint32_t>(page / across * 128), left = static_cast<std::uint32_t>(page % across * 128);
            return std::array<std::uint32_t, 4>{top, left, top + n, left + n};
        },
        [&plane](int, int) { return plane; }, noName);
}

// Each pen layer one stroke of two points.
inline std::string wpi(int layers) { return WpiBytes::sketch(layers, 1, 2); }

// InkML of one layer of traces strokes of points points each (at least one a stroke).
inline std::string inkmlStrokes(int traces, int points)
{
    std::string out = "<?xml version=\"1.0\" ?><ink><tracegroup id=\"layer0\">";
    for (int t = 0; t < traces; ++t) {
        out += "<trace contextRef=\"#c\">";
        for (int p = 0; p < points; ++p)
            out += p ? ",1" : "1";
        out += "</trace>";
    }
    return out + "</tracegroup></ink>";
}

inline std::string inkml(int layers)
{
    std::string out = "<?xml version=\"1.0\" ?><ink>";
    for (int l = 0; l < layers; ++l) {
        const std::string x = std::to_string(l % 50), y = std::to_string(l % 30);
        out += "<tracegroup id=\"layer" + std::to_string(l) + "\"><trace contextRef=\"#c\">" + x + " " + y +
               " 0 512," + x + " 9 0 512</trace></tracegroup>";
    }
    return out + "</ink>";
}

} // namespace LayerFloodFiles
