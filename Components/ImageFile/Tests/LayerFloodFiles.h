#pragma once
// Files of many small layers in each layered format the readers take (TZD, PSD, WPI and InkML
// pen sketches), made byte by byte for the layer-flood tests and benchmarks. Layer i (from the
// bottom) of a TZD or PSD file is named "L<i>"; the canvas is 64 by 64.

#include "PenSketch/Tests/WpiBytes.h"

#include <zlib.h>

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

inline std::string layerName(int i) { return "L" + std::to_string(i); }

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

// 8-bit RGB; each layer one opaque pixel, its four channels raw, spread over the canvas.
inline std::string psd(int layers)
{
    std::string out = "8BPS";
    be16(out, 1);
    out.append(6, '\0');
    be16(out, 3);
    be32(out, kSide);
    be32(out, kSide);
    be16(out, 8);
    be16(out, 3);
    be32(out, 0); // colour mode data
    be32(out, 0); // resources
    std::string info;
    be16(info, static_cast<std::uint32_t>(layers));
    std::string channels;
    for (int i = 0; i < layers; ++i) {
        const std::uint32_t x = static_cast<std::uint32_t>(i % kSide), y = static_cast<std::uint32_t>(i / kSide % kSide);
        for (std::uint32_t v : {y, x, y + 1, x + 1})
            be32(info, v);
        be16(info, 4);
        for (int id : {-1, 0, 1, 2}) {
            be16(info, static_cast<std::uint32_t>(id));
            be32(info, 3);
        }
        info += "8BIMnorm";
        info += std::string("\xFF\x00\x00\x00", 4);
        const std::string name = layerName(i + 1);
        std::string extra;
        be32(extra, 0); // mask
        be32(extra, 0); // blending ranges
        extra.push_back(static_cast<char>(name.size()));
        extra += name;
        extra.append((name.size() + 4) / 4 * 4 - 1 - name.size(), '\0');
        be32(info, static_cast<std::uint32_t>(extra.size()));
        info += extra;
        for (int sample : {255, i & 255, 0, 128}) {
            be16(channels, 0);
            channels.push_back(static_cast<char>(sample));
        }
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
    be16(out, 0);
    out.append(std::size_t(3) * kSide * kSide, '\x80');
    return out;
}

// Each pen layer one stroke of two points.
inline std::string wpi(int layers) { return WpiBytes::sketch(layers, 1, 2); }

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
