#pragma once
// PSD files assembled field by field for the reader and import tests (including files our writer
// never makes: other compressions, 16 bits, grey, damaged lengths) and big-endian byte helpers.
// The engine fixture of the stack-level PSD and TZD tests is PsdEngineFixture (PaintCore/FileStacks).

#include "ilTile.h"
#include "awOSFilename.h"
#include "awTestTempFolder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace PsdTestFiles {

using Bytes = std::vector<std::uint8_t>;

// An engine pixel: bytes R, G, B, A.
constexpr std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a)
{
    return r | g << 8 | b << 16 | a << 24;
}

void putBE16(Bytes& out, std::uint32_t v);
void putBE32(Bytes& out, std::uint32_t v);
void putText(Bytes& out, const std::string& text);
Bytes cat(std::initializer_list<Bytes> parts);

// Channel data as stored: the compression word and what follows.
Bytes rawChannel(const Bytes& samples);
// PackBits rows given already packed, with their count table (compression 1).
Bytes rleChannel(const std::vector<Bytes>& packedRows);
// Every row packed as literals of up to 128 bytes.
Bytes rleChannelOf(const Bytes& plane, std::uint32_t width, std::uint32_t rows);
// zlib-compressed samples (compression 2), or with the row prediction applied first (3); for
// 16 bits the samples are big-endian pairs.
Bytes zipChannel(const Bytes& samples, bool predicted = false, std::uint32_t width = 0, int sampleBytes = 1);
// An additional information block "8BIM" key, length, data padded to even.
Bytes block(const std::string& key, const Bytes& data);
// "luni" with these UTF-16 units.
Bytes luniBlock(const std::vector<std::uint16_t>& units);

struct Channel {
    Channel() = default;
    Channel(std::int16_t id_, Bytes data_) : id(id_), data(std::move(data_)) {}
    std::int16_t id = 0;
    Bytes data; // empty: stored length 0
    std::optional<std::uint32_t> storedLength; // else data.size()
};

struct Record {
    std::int32_t top = 0, left = 0, bottom = 0, right = 0;
    std::vector<Channel> channels;
    std::string key = "norm";
    std::uint8_t opacity = 255;
    std::uint8_t flags = 0;
    std::string name;
    Bytes blocks;
    std::uint32_t maskLength = 0; // mask bytes written (zeros) of this length
};

struct Document {
    std::uint16_t version = 1;
    std::uint16_t channels = 3;
    std::uint32_t rows = 2, columns = 3;
    std::uint16_t depth = 8, mode = 3;
    Bytes resources; // the section's contents
    std::vector<Record> layers;
    std::optional<std::int16_t> storedCount; // else layers.size()
    std::optional<std::uint32_t> layerSectionLength; // else the true length
    Bytes composite; // compression word and data; empty: raw zeros of every channel
};

// A group divider setting: blockKey ("lsct", or "lsdk" as nested groups may carry it) holding
// the type (1 a group's opening record, 3 the record that bounds it from below) and, when key is
// not empty, "8BIM" and the group's blend key.
Bytes dividerBlock(std::uint32_t type, const std::string& key = "", const std::string& blockKey = "lsct");
// A group's opening record, no pixels: its name, opacity, flags (0x02 hidden) and blend key,
// which the divider setting repeats.
Record groupOpening(const std::string& name, std::uint8_t opacity = 255, std::uint8_t flags = 0,
                    const std::string& key = "pass", const std::string& blockKey = "lsct");
// The record that bounds a group's layers from below, as writers name it: "</Layer group>".
Record groupEnd(const std::string& blockKey = "lsct");

Bytes build(const Document& doc);
Bytes resolutionResource(std::uint32_t xDpi, std::uint32_t yDpi, std::uint16_t unit);

void writeFile(const std::string& path, const Bytes& bytes);
Bytes readFile(const std::string& path);
awOS::Filename filename(const std::string& path);
// testdata/ImageFile/psd/<name>.
std::string psdFixture(const std::string& name);

} // namespace PsdTestFiles
