/*
 * Reads the size or the whole picture of an IFF image through the IL functions. Both public calls
 * take the same lock, clear the shared error code, open the file and leave closing to a guard
 * object. A full read then fetches the rows in order into a new four-channel image and reorders
 * its channels at the end. A failure on the way drops the image and reports a cause in words.
 */
#include "awIFFUtils.h"

#include "ILImageFile.h"
#include "awOSFilename.h"
#include "ilSPMemoryImg.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <mutex>
#include <new>

namespace {

std::mutex& iffLock()
{
    static std::mutex lock;
    return lock;
}

// Must be declared after the lock guard: locals are destroyed in reverse order, so ILclose still
// runs under the lock.
struct IffImageCloser {
    ILfile* image;
    ~IffImageCloser()
    {
        if (image)
            ILclose(image);
    }
};

// The picture, or none with the cause in why.
aw::Reference<ilSPMemoryImg> readImage(const awOS::Filename& filename, std::string& why)
{
    std::lock_guard<std::mutex> hold(iffLock());
    const std::string path = filename.path().asUTF8();
    // The checks below read the shared error code, so one left by an earlier file would make this
    // one fail.
    flerrno = 0;
    IffImageCloser file{ILopenRead(path.c_str())};
    int width = 0, height = 0;
    if (!file.image || FLerror() != 0 || ILgetsize(file.image, &width, &height) != 0) {
        // A file that cannot be opened at all has the system's reason.
        why = ::access(path.c_str(), R_OK) != 0 ? std::strerror(errno) : "it is not an IFF image";
        return {};
    }
    ILctrl(file.image, 0xFFFF0000u, false);
    if (ILsetbpp(file.image, 1) != 0 || FLerror() != 0) {
        why = "its pixels are of a kind this program does not read";
        return {};
    }
    aw::Reference<ilSPMemoryImg> image;
    try {
        image = new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved);
    } catch (const std::bad_alloc&) {
        image = nullptr;
    }
    auto* pixels = image ? static_cast<std::uint8_t*>(image->getDataPtr()) : nullptr;
    if (!pixels) {
        why = "there is not enough memory for its picture";
        return {};
    }
    // Rows go straight into the picture: row y of the file is row y of the image.
    const std::size_t rowBytes = std::size_t(width) * 4;
    // ILreadline takes no row number and hands out the next row, so rows must be asked for in
    // order. The message counts from 1: a failure at y = 2 names row 3.
    for (int y = 0; y < height; ++y) {
        if (ILreadline(file.image, pixels + std::size_t(y) * rowBytes, nullptr) != 0) {
            why = "row " + std::to_string(y + 1) + " cannot be decoded";
            return {};
        }
    }
    image->SwapBGRAToRGBA();
    image->ForceAlphaValid();
    return image;
}

} // namespace

bool awIFFUtils::getImageSize(const awOS::Filename& filename, int& width, int& height)
{
    std::lock_guard<std::mutex> hold(iffLock());
    flerrno = 0;
    IffImageCloser file{ILopenRead(filename.path().asUTF8())};
    if (!file.image || FLerror() != 0)
        return false;
    int w = 0, h = 0;
    if (ILgetsize(file.image, &w, &h) != 0)
        return false;
    // Assigned only on success, so the caller's values are untouched when false is returned.
    width = w;
    height = h;
    return true;
}

aw::Reference<ilSPMemoryImg> awIFFUtils::openImg(const awOS::Filename& filename, std::string* why)
{
    std::string cause;
    aw::Reference<ilSPMemoryImg> image = readImage(filename, cause);
    if (why)
        *why = image ? std::string() : cause;
    return image;
}
