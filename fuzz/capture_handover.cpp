// A screen capture left in the hand-over folder, over any bytes: the input up to its first NUL
// byte is "string.txt" (the capture's time) and the rest "image.png"; without a NUL byte all of
// it is the picture and there is no time. Taken, the picture fits the canvas limits, "image.png"
// is gone and "string.txt" says "OK"; refused, the refusal names the picture and the folder is
// as it was left. The canvas limits are small (256 a side), so that no input decodes more than
// a quarter of a megabyte of pixels.

#include "FuzzInputFile.h"

#include "PaintManager.h"
#include "TpQtSketchSnapshotImage.h"
#include "ilSPMemoryImg.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string& folder = fuzzScratchFolder("vqCaptureFuzz");
    static const bool limited = [] {
        PaintCore.SetCanvasLimits(256, 256 * 256);
        return true;
    }();
    (void)limited;
    if (folder.empty())
        return 0;
    const std::string picture = folder + "/image.png", stamp = folder + "/string.txt";
    std::error_code error;
    fs::remove(picture, error);
    fs::remove(stamp, error);
    const char* bytes = reinterpret_cast<const char*>(data);
    const void* nul = size ? std::memchr(data, 0, size) : nullptr;
    std::string stampBytes;
    std::string pictureBytes(bytes, size);
    if (nul != nullptr) {
        const std::size_t at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - data);
        stampBytes.assign(bytes, at);
        pictureBytes.assign(bytes + at + 1, size - at - 1);
        (void)writeFuzzInput(stamp, data, at);
    }
    (void)writeFuzzInput(picture, reinterpret_cast<const std::uint8_t*>(pictureBytes.data()), pictureBytes.size());

    TpQtSketchSnapshotImage capture(QString::fromStdString(folder));
    if (capture.isValid()) {
        const aw::Reference<ilSPMemoryImg> image = capture.copyToMemoryImage();
        if (!capture.refusal().isEmpty() || fs::exists(picture) || readAll(stamp) != "OK" || !image ||
            !PaintCore.isValidSize(image->getWidth(), image->getHeight()))
            __builtin_trap();
    } else {
        if (!capture.refusal().startsWith(QString::fromStdString(picture + ": ")) || capture.time() ||
            readAll(picture) != pictureBytes || (nul != nullptr && readAll(stamp) != stampBytes))
            __builtin_trap();
    }
    fs::remove(picture, error);
    fs::remove(stamp, error);
    return 0;
}
