/*
 * Turns a path into a type name, the type into a dotted suffix and the suffix into a format, by
 * walking a rank-ordered list for the first format with the needed abilities. Opening has two
 * stages: readImageFile fills an awImageFileRead without touching a stack, then
 * openImageIntoLayerStack moves that result into the stack, or lets a deferred format read
 * straight into it. When layers are not to be had, both stages fall back to the flattened readers,
 * a second list rebuilt from the first whenever a format joins or leaves. Causes of failure are
 * left in m_lastError, which the next open overwrites, so a caller must read it first.
 */
#include "awImageFileManager.h"

#include "awFileMetadata.h"
#include "awFileSystemManager.h"
#include "IFF/awIffFileIO.h"
#include "PSD/awPsdFileIO.h"
#include "PSD/awQvxFileIO.h"
#include "TZD/awTzdFileIO.h"
#include "PenSketch/awTarvexImporter.h"
#include "awLayeredTiffIO.h"
#include "awPictureStackPort.h"
#include "awUtilAsyncTaskProgress.h"
#include "ilSPMemoryImg.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Null until makeMeTheOne has run, so code that may come first has to call that instead of reading
// the pointer.
awImageFileManager* awImageFileManager::_theOne = nullptr;

namespace {

// A file of a kind that is read, which its reader could not read after all.
awUtil::Error damagedOrMislabelled(const char* path)
{
    return awUtil::Error(1, "Cannot open \"%s\": it is damaged, or not the kind of file its name says", path);
}

// Makes the file system manager when none is installed yet, so the folder and read-only questions
// below do not depend on what was started first.
awFileSystemManager* fileSystem()
{
    return awFileSystemManager::_theOne ? awFileSystemManager::_theOne : awFileSystemManager::makeMeTheOne();
}

// A pen packet file: its file descriptor packet (tag 1, a total length of 6, the version, then
// coordinate format 2) comes first.
bool wpiSignature(const unsigned char* head, std::size_t n)
{
    // The version byte, head[2], is left out of the match, so 01 06 00 02 and 01 06 01 02 both
    // pass. The length test keeps a shorter file from being judged by bytes that were not read.
    return n >= 4 && head[0] == 0x01 && head[1] == 0x06 && head[3] == 0x02;
}

// An InkML document: its root element "ink" opens within the first bytes, after an optional
// byte-order mark, the XML declaration, comments and white space.
bool inkmlSignature(const unsigned char* head, std::size_t n)
{
    // Built with an explicit length, so a zero byte in a binary file does not cut the text short.
    const std::string text(reinterpret_cast<const char*>(head), n);
    std::size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    // Each turn skips white space and one item before the root element. For <?xml version="1.0"?>,
    // a line feed and <ink>, the first turn moves at from 0 to 21; the second skips the line feed
    // to 22, finds "<ink" there and tests the ">" at 26.
    for (;;) {
        at = text.find_first_not_of(" \t\r\n", at);
        if (at == std::string::npos || text[at] != '<')
            return false;
        if (text.compare(at, 2, "<?") == 0 || text.compare(at, 2, "<!") == 0) {
            // A comment may hold a ">" of its own, so it ends only at "-->"; a declaration ends at
            // the first ">".
            const char* end = text.compare(at, 4, "<!--") == 0 ? "-->" : ">";
            const std::size_t close = text.find(end, at + 2);
            // An item that does not close within the bytes read hides the root element, so the
            // file is not taken for InkML.
            if (close == std::string::npos)
                return false;
            at = close + std::strlen(end);
            continue;
        }
        // Without a match name is npos, which fails the range test below just as a text ending
        // right after "<ink" does.
        const std::size_t name = text.compare(at, 4, "<ink") == 0 ? at + 4 : std::string::npos;
        // The name must end here, so "<inkwell>" is refused. strchr also finds the terminating
        // zero of its list, hence the separate test that keeps a zero byte from passing as a
        // delimiter.
        return name < text.size() && std::strchr(" \t\r\n>/", text[name]) != nullptr && text[name] != '\0';
    }
}

// The type of a file's first bytes; empty when they are none of the known signatures. Only a
// regular file is read (a FIFO or device of that name would block or never end).
awString::CString typeFromSignature(const awString::IString& path)
{
    unsigned char head[1024] = {};
    // O_NONBLOCK lets the open of a FIFO without a writer return at once; the fstat below then
    // turns it away. O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(path.asUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat info {};
    // Stays -1 when fstat fails or the file is not a regular one, so these cases still pass the
    // single close below and then leave with an empty type, as an empty file does with 0.
    ssize_t got = -1;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        got = ::read(fd, head, sizeof head);
    ::close(fd);
    if (got <= 0)
        return {};
    const auto n = static_cast<std::size_t>(got);
    // The length is passed rather than measured, since some signatures hold a zero byte: strlen
    // would see three bytes in "II*\0". Comparing n first keeps a short file from matching on the
    // buffer's zero filling.
    auto starts = [&](const char* sig, std::size_t len) { return n >= len && std::memcmp(head, sig, len) == 0; };
    // Classic TIFF ("*", 42) and BigTIFF ("+", 43), each in little-endian (II) and big-endian (MM)
    // order.
    if (starts("II*\0", 4) || starts("MM\0*", 4) || starts("II+\0", 4) || starts("MM\0+", 4))
        return "TIFF";
    if (starts("\xFF\xD8\xFF", 3))
        return "JPEG";
    if (starts("\x89PNG\r\n\x1A\n", 8))
        return "PNG";
    if (starts("GIF87a", 6) || starts("GIF89a", 6))
        return "GIF";
    if (starts("BM", 2))
        return "BMP";
    if (starts("8BPS", 4))
        return "PSD";
    if (wpiSignature(head, n))
        return "WPI";
    if (inkmlSignature(head, n))
        return "WAC";
    if (awTzdFileIO::sHasSignature(head, n))
        return "TZD";
    return {};
}

} // namespace

awImageFileManager::awImageFileManager(bool withPictureFormats)
{
    // The formats' size and flattened-picture questions judge canvases by the engine's limits,
    // which the engine installed with its picture-stack port when it started.
    // Formats of other families join at their rank when they are registered.
    addFormat(eRankLayeredTiff, awLayeredTiffIO::Instance_());
    // Each new format goes straight to addFormat, whose aw::Reference holds it from then on. The
    // order of these calls does not matter, as the rank decides the place.
    if (withPictureFormats) {
        addFormat(eRankFlattened, new awQuickTimeImageIO);
        addFormat(eRankIff, new awIffFileIO);
        addFormat(eRankPsd, new awPsdFileIO);
        addFormat(eRankQvx, new awQvxFileIO);
        addFormat(eRankTzd, new awTzdFileIO);
        addFormat(eRankPenSketch, new awTarvexImporter);
    }
}

awImageFileManager* awImageFileManager::makeMeTheOne()
{
    // Built by the first call only; later calls find the same object and store the same pointer
    // again.
    static awImageFileManager theManager;
    _theOne = &theManager;
    return _theOne;
}

void awImageFileManager::addFormat(FormatRank rank, awImageFileIO* format)
{
    if (!format)
        return;
    // upper_bound finds the place after equal ranks: adding rank 2 to ranks 1, 2, 3 gives index 2,
    // behind the 2 already there. The index is worked out before the insert, which may invalidate
    // the iterator, and both vectors must receive their entry at that same index to stay parallel.
    const auto at = std::upper_bound(m_ranks.begin(), m_ranks.end(), static_cast<int>(rank));
    const auto index = at - m_ranks.begin();
    m_ranks.insert(at, static_cast<int>(rank));
    m_formats.insert(m_formats.begin() + index, aw::Reference<awImageFileIO>(format));
    // The first format of this rank becomes the platform importer; a later one joins the list
    // without replacing it. The pointer is a plain one that relies on the reference in m_formats,
    // so removeFormat has to clear it.
    if (rank == eRankFlattened && !m_platformImporter)
        m_platformImporter = format;
    rebuildFlattenedList();
}

bool awImageFileManager::removeFormat(awImageFileIO* format)
{
    for (std::size_t i = 0; i < m_formats.size(); ++i) {
        if (m_formats[i].get() != format)
            continue;
        // Cleared before the references go, so the rebuild below does not put the removed format
        // back at the front. No other format of its rank moves up; the place stays free until
        // addFormat brings a new one.
        if (format == m_platformImporter)
            m_platformImporter = nullptr;
        m_ranks.erase(m_ranks.begin() + static_cast<std::ptrdiff_t>(i));
        m_formats.erase(m_formats.begin() + static_cast<std::ptrdiff_t>(i));
        rebuildFlattenedList();
        return true;
    }
    return false;
}

// Runs after each change of the registry and builds the list afresh, so both lists hold the same
// formats. It empties the vector first, so formats must not be added or removed while a loop walks
// it.
void awImageFileManager::rebuildFlattenedList()
{
    // The platform importer first, then every other format in registry order.
    m_flattenedFormats.clear();
    if (m_platformImporter)
        m_flattenedFormats.emplace_back(m_platformImporter);
    for (const aw::Reference<awImageFileIO>& f : m_formats)
        if (f.get() != m_platformImporter)
            m_flattenedFormats.push_back(f);
}

awString::CString awImageFileManager::guessImageFileType(const awOS::Filename& file)
{
    // Lower-cased because the table holds lower-case suffixes only. Several suffixes share a type:
    // "photo.JPG" gives "jpg", then "JPEG", which typeSuffix later turns into ".jpeg". The formats
    // therefore see one spelling per type, whatever the file is called.
    awString::IString suffix = file.baseSuffix();
    suffix.toLowerCase();
    static const struct {
        const wchar_t* suffix;
        const char* type;
    } kTable[] = {{L"tif", "TIFF"}, {L"tiff", "TIFF"}, {L"jpg", "JPEG"}, {L"jpeg", "JPEG"}, {L"jfif", "JPEG"}, {L"jpe", "JPEG"}, {L"psd", "PSD"}, {L"qvx", "QVX"}, {L"gif", "GIF"}, {L"png", "PNG"}, {L"bmp", "BMP"}, {L"iff", "IFF"}, {L"wac", "WAC"}, {L"wpi", "WPI"}, {L"tzd", "TZD"}};
    for (const auto& row : kTable)
        if (suffix.compare(awString::IString(row.suffix)) == 0)
            return row.type;
    return {};
}

awString::CString awImageFileManager::guessImageFileType(const awString::IString& path)
{
    awString::CString type = guessImageFileType(awOS::Filename(path));
    // A known suffix wins and the file is not opened at all: a PNG named "a.jpg" is typed "JPEG".
    // Only a missing or unknown suffix costs a read of the first bytes, which can also tell pen
    // sketches and TZD files.
    if (type.isEmpty())
        type = typeFromSignature(path);
    return type;
}

// An empty type gives a bare ".", so callers that want a default put "tiff" in its place before
// they call.
awString::CString awImageFileManager::typeSuffix(const awString::CString& type)
{
    awString::CString suffix(".");
    suffix.append(type);
    suffix.toLowerCase();
    return suffix;
}

// A flag that is false asks nothing, so multiLayer false also accepts layered formats. The first
// match has the lowest rank: where the layered TIFF format and the platform importer both list
// ".tiff", the layered one is returned. The pointer is borrowed and good only while the format
// stays registered.
awImageFileIO* awImageFileManager::findFormat(const awString::CString& suffix, bool read, bool write, bool multiLayer)
{
    for (const aw::Reference<awImageFileIO>& f : m_formats) {
        if ((read && (!f->canRead() || !f->matchReadExtension(suffix))) ||
            (write && (!f->canWrite() || !f->matchWriteExtension(suffix))) || (multiLayer && !f->supportMultiLayers()))
            continue;
        return f.get();
    }
    return nullptr;
}

bool awImageFileManager::canReadImageFileType(const awString::CString& type)
{
    return findFormat(typeSuffix(type), true, false, false) != nullptr;
}

bool awImageFileManager::canWriteImageFileType(const awString::CString& type)
{
    return findFormat(typeSuffix(type), false, true, false) != nullptr;
}

bool awImageFileManager::canWriteMultilayerImageFileType(const awString::CString& type)
{
    return findFormat(typeSuffix(type), false, true, true) != nullptr;
}

awImageFileAbilities awImageFileManager::abilities(const awString::CString& type)
{
    if (type.isEmpty())
        return {};
    // The formats the open and save flows would pick.
    const awString::CString suffix = typeSuffix(type);
    awImageFileIO* writer = findFormat(suffix, false, true, true);
    if (!writer)
        writer = findFormat(suffix, false, true, false);
    awImageFileIO* reader = findFormat(suffix, true, false, true);
    if (!reader)
        reader = findFormat(suffix, true, false, false);
    if (!writer && !reader)
        return {};
    // What survives a save depends on the format that writes, so the writer's answer is the base;
    // the reader's serves for a type that can only be read.
    awImageFileAbilities answer = (writer ? writer : reader)->abilities(suffix);
    if (reader) {
        // These two fields tell how a file opens, so the reader's word replaces the writer's.
        // Without a reader the writer's values stay.
        const awImageFileAbilities read = reader->abilities(suffix);
        answer.penStrokes = read.penStrokes;
        answer.pictureFromLayers = read.pictureFromLayers;
    }
    answer.readable = reader != nullptr;
    answer.writable = writer != nullptr;
    return answer;
}

bool awImageFileManager::canReadImageFileSize(const awOS::Filename& file, awString::CString& type, int maxSide,
                                              int minSide)
{
    const awString::CString suffix = typeSuffix(type.isEmpty() ? awString::CString("tiff") : type);
    int width = 0, height = 0;
    // The size is asked only of formats that read the type, and a format that cannot tell passes
    // the question to the next.
    for (const aw::Reference<awImageFileIO>& f : m_formats)
        if (f->canRead() && f->matchReadExtension(suffix) && f->getFlattenedImageSize(file, width, height))
            break;
    // Both sides must fit: 5000 by 300 fails a maxSide of 4096. If no format wrote a size, both
    // sides are still 0, which a minSide of 1 refuses and a minSide of 0 accepts.
    return width >= minSide && width <= maxSide && height >= minSide && height <= maxSide;
}

bool awImageFileManager::setFileTypeIfApplicable(const awString::IString&, const awString::CString&)
{
    return false;
}

bool awImageFileManager::getImageLayerCount(const awOS::Filename& file, unsigned int& count)
{
    awFileMetadata metadata;
    const bool ok = getFileMetadata(file, metadata);
    // count is left as it was on failure. A negative layerCount becomes 0 first, since casting -1
    // to unsigned would give a huge count.
    if (ok)
        count = static_cast<unsigned int>(std::max(metadata.layerCount, 0));
    metadata.FreeData();
    return ok;
}

bool awImageFileManager::getFileMetadata(const awOS::Filename& file, awFileMetadata& metadata)
{
    awString::CString type = guessImageFileType(file.path());
    const awString::CString suffix = typeSuffix(type.isEmpty() ? awString::CString("tiff") : type);
    // A file the layered format of its type declines (a JPEG-compressed TIFF) may still open
    // through the flattened formats: they answer then, as they would read it.
    for (const aw::Reference<awImageFileIO>& f : m_formats)
        if (f->canRead() && f->supportMultiLayers() && f->matchReadExtension(suffix)) {
            if (f->getFileMetadata(file, metadata))
                return true;
            // Only the first layered reader of the type is asked; after it declines, the flattened
            // formats take over, not another layered one.
            break;
        }
    // The first match settles the answer, even when it fails. Unlike in openFlattenedImageFile,
    // the platform importer has to list the suffix here too.
    for (const aw::Reference<awImageFileIO>& f : m_flattenedFormats)
        if (f->canRead() && !f->supportMultiLayers() && f->matchReadExtension(suffix))
            return f->getFileMetadata(file, metadata);
    return false;
}

aw::Reference<ilSPMemoryImg> awImageFileManager::openFlattenedImageFile(const awOS::Filename& file,
                                                                        awString::CString& type,
                                                                        awFileMetadata* metadata)
{
    type = guessImageFileType(file.path());
    const awString::CString suffix = typeSuffix(type);
    m_lastError = awUtil::Error();
    awUtil::Error reason;
    for (const aw::Reference<awImageFileIO>& f : m_flattenedFormats) {
        // The platform importer is tried even for a suffix it does not list, so a picture with a
        // misleading name still gets its chance. The others must list the suffix; layered formats
        // are among them, and may supply a flattened picture of their own.
        if (!f->canRead() || (f.get() != m_platformImporter && !f->matchReadExtension(suffix)))
            continue;
        if (aw::Reference<ilSPMemoryImg> picture = f->readFlattenedImage(file, type, metadata))
            return picture;
        // The first cause told is kept; later formats do not overwrite it.
        if (!reason.hasMessage() && f->lastError().failed() && f->lastError().hasMessage())
            reason = f->lastError();
    }
    // An error without text marks a failure nobody explained; callers test hasMessage() and put
    // their own words in.
    m_lastError = reason.hasMessage() ? reason : awUtil::Error(1);
    return nullptr;
}

bool awImageFileManager::getFlattenedImageSize(const awOS::Filename& file, int& width, int& height)
{
    // No other format is asked, so the answer can be false for a file that openFlattenedImageFile
    // would open.
    return m_platformImporter && m_platformImporter->getFlattenedImageSize(file, width, height);
}

bool awImageFileManager::saveFlattenedImageToFile(ilSPMemoryImg& image, const awOS::Filename& file,
                                                  const awString::CString& type, awFileMetadata* metadata)
{
    if (type == "GIF")
        return false;
    const awString::CString suffix = typeSuffix(type);
    // The single-picture exporter, by its type code.
    if (m_platformImporter && m_platformImporter->canWrite() && m_platformImporter->matchWriteExtension(suffix)) {
        // Tells whether the format in the importer's place is the built-in exporter. One of
        // another class falls through to the loop below and saves by the general call.
        if (auto* exporter = dynamic_cast<awQuickTimeImageIO*>(m_platformImporter)) {
            // BMP is the answer for whatever else the exporter's write suffixes admit, so a new
            // write suffix there needs its own branch here.
            const std::uint32_t code = suffix == ".tiff" ? awQuickTimeImageIO::eTypeTIFF
                                       : suffix == ".jpeg" ? awQuickTimeImageIO::eTypeJPEG
                                       : suffix == ".png"  ? awQuickTimeImageIO::eTypePNG
                                                           : awQuickTimeImageIO::eTypeBMP;
            (void)exporter;
            return awQuickTimeImageIO::saveImage(file.path(), image, code, &m_exportSettings, metadata);
        }
    }
    for (const aw::Reference<awImageFileIO>& f : m_flattenedFormats)
        if (f->canWrite() && !f->supportMultiLayers() && f->matchWriteExtension(suffix))
            return f->save(image, file, -1, metadata, false, nullptr);
    return false;
}

bool awImageFileManager::readImageFile(const awOS::Filename& file, awImageFileRead& read,
                                       awUtil::AsyncTaskProgress* progress)
{
    m_lastError = awUtil::Error();
    // All of read is reset, so one used for an earlier file carries nothing over if this read
    // stops early.
    read.picture = awLayeredPicture();
    read.layers = read.layersUnreadable = false;
    read.leftOut.clear();
    read.metadata.reset();
    read.deferred = nullptr;
    // A file without a suffix is typed by its first bytes; a TIFF or unknown one stays "tiff".
    awString::CString type = guessImageFileType(file.path());
    // The Filename overload looks at the suffix alone, so "scan.tif" stays "TIFF" while a TIFF
    // named just "scan" becomes "tiff". Both look up ".tiff" below.
    if (type.isEmpty() || (type == "TIFF" && guessImageFileType(file).isEmpty()))
        type = "tiff";
    // Pen sketches are drawn into the current canvas by openTarvexIntoLayerStack, on the main
    // thread; they hold no picture to read here (their flattened read paints into a scratch stack
    // of its own, which a read on the background worker must not do).
    if (type == "WPI" || type == "WAC")
        return false;
    const awString::CString suffix = typeSuffix(type);
    // A flattened picture that a layered format gave without layers; it is used only if no later
    // format brings the layers.
    aw::Reference<ilSPMemoryImg> kept;
    awUtil::Error reason; // the first reason a layered format gave
    for (const aw::Reference<awImageFileIO>& f : m_formats) {
        if (!f->canRead() || !f->supportMultiLayers() || !f->matchReadExtension(suffix))
            continue;
        // The true returned here means only that a reader was found. Nothing has been read yet, so
        // a failure can still show when openImageIntoLayerStack lets the format read.
        if (!f->readsWhole()) {
            // It reads only into a stack: openImageIntoLayerStack lets it.
            read.deferred = f;
            return true;
        }
        const awUtil::Error error = f->readWhole(file, read, &read.metadata, progress);
        // Tested before the error is looked at, so a cancelled read leaves m_lastError a success
        // and is not reported as a damaged file.
        if (progress && progress->cancelled())
            return false;
        if (!reason.hasMessage() && error.failed() && error.hasMessage())
            reason = error;
        // Once set it stays set, so a later format that yields only a flattened picture does not
        // hide that the file's layers could not be read.
        read.layersUnreadable = read.layersUnreadable || f->layersUnreadable();
        if (error.ok() && read.layers)
            break;
        // A success without layers does not end the search: the picture is put aside and the next
        // layered format is asked.
        if (error.ok() && read.picture.composite)
            kept = read.picture.composite;
        // A failed read may have left this true, and the code after the loop chooses between
        // layers and the flattened picture by it.
        read.layers = false;
    }
    if (!read.layers) {
        // The file's flattened picture, by the format that gave one or by the flattened readers.
        aw::Reference<ilSPMemoryImg> picture = kept ? kept : openFlattenedImageFile(file, type, &read.metadata);
        // Drops whatever the layered formats left behind before the flat picture goes in; picture
        // holds its own reference and is not lost with it.
        read.picture = awLayeredPicture();
        if (!picture) {
            const awUtil::Error flattenedReason = kept ? awUtil::Error() : m_lastError;
            const char* path = file.path().asUTF8();
            // The most telling cause comes first: unreadable layers, then the layered format's
            // reason, then the flattened readers'. openFlattenedImageFile has set type to the
            // plain guess again, so a file of unknown type has an empty one here and gets the last
            // message.
            m_lastError = read.layersUnreadable
                              ? awUtil::Error(1, "Cannot open \"%s\": neither its layers nor its flattened picture "
                                                 "can be read whole; it is damaged",
                                              path)
                          : reason.hasMessage()          ? reason
                          : flattenedReason.hasMessage() ? flattenedReason
                          : canReadImageFileType(type) ? damagedOrMislabelled(path)
                                                       : awUtil::Error(1, "Cannot open \"%s\": no format reads it", path);
            return false;
        }
        read.picture.width = picture->getWidth();
        read.picture.height = picture->getHeight();
        read.picture.composite = picture;
        // Carried along so that the second stage can tell why the layers are missing.
        read.layersReason = reason;
    } else if (read.picture.width < 1 || read.picture.height < 1) {
        // Layers without an area give no canvas, so the file is refused here, while the stack is
        // still untouched.
        m_lastError = damagedOrMislabelled(file.path().asUTF8());
        return false;
    }
    return true;
}

aw::Reference<ilSPMemoryImg> awImageFileManager::openImageIntoLayerStack(const awOS::Filename& file, int stack,
                                                                         awString::CString& type, bool& readOnly,
                                                                         awFileMetadata* metadata,
                                                                         awUtil::AsyncTaskProgress* progress,
                                                                         bool* openedFlattened)
{
    awImageFileRead read;
    if (!readImageFile(file, read, progress)) {
        // The other overload, which normally sets these outputs, is not reached, so they get the
        // same values here. m_lastError keeps the cause readImageFile stored.
        type = guessImageFileType(file.path());
        if (type.isEmpty() || (type == "TIFF" && guessImageFileType(file).isEmpty()))
            type = "tiff";
        readOnly = true;
        if (openedFlattened)
            *openedFlattened = false;
        return nullptr;
    }
    return openImageIntoLayerStack(file, read, stack, type, readOnly, metadata, progress, openedFlattened);
}

aw::Reference<ilSPMemoryImg> awImageFileManager::openImageIntoLayerStack(const awOS::Filename& file,
                                                                         awImageFileRead& read, int stack,
                                                                         awString::CString& type, bool& readOnly,
                                                                         awFileMetadata* metadata,
                                                                         awUtil::AsyncTaskProgress* progress,
                                                                         bool* openedFlattened)
{
    type = guessImageFileType(file.path());
    // Stays true until the very end, so each early return reports the file as read-only.
    readOnly = true;
    m_lastError = awUtil::Error();
    m_flattenedReason = awUtil::Error();
    m_openLeftOut.clear();
    if (openedFlattened)
        *openedFlattened = false;
    if (type.isEmpty() || (type == "TIFF" && guessImageFileType(file).isEmpty()))
        type = "tiff";
    if (type == "WPI" || type == "WAC")
        return nullptr;
    awPictureStackPort& port = awPictureStackPort::sGet();
    ilSize size(0, 0, 1, 4);
    bool loaded = false;
    bool layersUnreadable = read.layersUnreadable;
    aw::Reference<ilSPMemoryImg> picture;
    awUtil::Error reason;
    if (read.deferred) {
        // A format that reads only into a stack.
        awImageFileIO& f = *read.deferred;
        // Either loaded comes back true and size holds the canvas size, or picture may hold a
        // flattened picture to use instead.
        picture = f.open(file, stack, loaded, size, metadata, progress);
        if (f.lastError().failed() && f.lastError().hasMessage())
            reason = f.lastError();
        layersUnreadable = f.layersUnreadable();
        // m_lastError was reset above, so a cancelled open ends without a cause.
        if (progress && progress->cancelled())
            return nullptr;
        if (loaded && (size.x < 1 || size.y < 1))
            return nullptr;
    } else {
        if (metadata)
            *metadata = read.metadata;
        reason = read.layersReason;
        if (read.layers) {
            // When the engine refuses the layers, loaded is false and picture is still null, so
            // the flattened picture is read from the file again below.
            loaded = port.intoStack(read.picture, stack, read.style);
            size = ilSize(read.picture.width, read.picture.height, 1, 4);
            // Layers the engine refused: the file's flattened picture in their place.
            layersUnreadable = layersUnreadable || !loaded;
            // Noted only when the layers are in the stack, as the remark describes what those
            // layers fail to show.
            if (loaded)
                m_openLeftOut = read.leftOut;
        } else {
            picture = read.picture.composite;
        }
        // The stack holds the images now; the read lets go of them.
        read.picture = awLayeredPicture();
    }

    // Called only at the end, because openFlattenedImageFile may set type anew in between; the
    // lambda captures by reference and sees the final value. The file system is asked only when
    // the type can be written.
    auto writable = [&] {
        return canWriteImageFileType(type) && !fileSystem()->isFileReadOnly(file);
    };
    aw::Reference<ilSPMemoryImg> canvas;
    if (loaded) {
        // The pixels are in the stack already; this image gives the caller a canvas of the right
        // size.
        canvas = new ilSPMemoryImg(ilSize(size.x, size.y, 1, 4), ilUChar, ilInterleaved);
    } else {
        if (!picture)
            picture = openFlattenedImageFile(file, type, metadata);
        if (!picture || !port.intoOneLayer(*picture, stack)) {
            m_lastError = reason.hasMessage()          ? reason
                          : canReadImageFileType(type) ? damagedOrMislabelled(file.path().asUTF8())
                                                       : awUtil::Error(1, "Cannot open \"%s\": no format reads it",
                                                                       file.path().asUTF8());
            return nullptr;
        }
        // True only when the file has layers that were not taken. An ordinary JPEG opened as one
        // layer leaves it false, as nothing was lost.
        if (openedFlattened)
            *openedFlattened = layersUnreadable;
        if (layersUnreadable)
            m_flattenedReason = reason;
        canvas = new ilSPMemoryImg(ilSize(picture->getWidth(), picture->getHeight(), 1, 4), ilUChar, ilInterleaved);
    }
    readOnly = !writable();
    // A cancel that arrived late must not be overwritten by the success status.
    if (progress && canvas && !progress->cancelled())
        progress->setStatus(awUtil::AsyncTaskProgress::eSucceeded);
    return canvas;
}

bool awImageFileManager::saveLayeredImageToFile(ilSPMemoryImg& composite, int stack, awFileMetadata* metadata,
                                                const awOS::Filename& file, const awString::CString& type,
                                                bool option, awUtil::AsyncTaskProgress* progress)
{
    const awString::CString suffix = typeSuffix(type.isEmpty() ? awString::CString("tiff") : type);
    awImageFileIO* writer = findFormat(suffix, false, true, true);
    // Only a layered writer is given the stack. For a type without one the composite alone is
    // written, so the file will not hold the layers.
    const bool ok = writer ? writer->save(composite, file, stack, metadata, option, progress)
                           : saveFlattenedImageToFile(composite, file, type, metadata);
    m_lastError = awUtil::Error();
    if (!ok)
        m_lastError = writer && writer->lastError().failed() && writer->lastError().hasMessage()
                          ? writer->lastError()
                          : awUtil::Error(1); // no cause known: the window says what may be wrong
    if (progress && ok && !progress->cancelled())
        progress->setStatus(awUtil::AsyncTaskProgress::eSucceeded);
    return ok;
}

aw::Reference<ilSPMemoryImg> awImageFileManager::openTarvexIntoLayerStack(const awOS::Filename& file, int stack,
                                                                          awString::CString& type, float squish,
                                                                          float angle, std::string* failure)
{
    type = guessImageFileType(file.path());
    awTarvexImporter importer;
    // A size without area is the importer's sign of failure. The cause goes to failure, not to
    // m_lastError, which this function leaves alone.
    const ilSize size = importer.openTarvexFile(file, stack, type, squish, angle, failure);
    if (size.x <= 0 || size.y <= 0)
        return nullptr;
    return aw::Reference<ilSPMemoryImg>(new ilSPMemoryImg(ilSize(size.x, size.y, 1, 4), ilUChar, ilInterleaved));
}

std::string awImageFileManager::penSketchFailure(const awOS::Filename& file)
{
    return awTarvexImporter::readFailure(file, guessImageFileType(file.path()));
}

awUtil::Error awImageFileManager::whyUnreadable(const awOS::Filename& file)
{
    const std::string path = file.path().asUTF8();
    // Opened only to learn the system's reason; the descriptor is closed unused. errno is read
    // right after the failed open, before another call can change it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return awUtil::Error(1, "Cannot open \"%s\": %s", path.c_str(), std::strerror(errno));
    ::close(fd);
    const awString::CString type = guessImageFileType(file.path());
    if (!canReadImageFileType(type))
        return awUtil::Error(1, "Cannot open \"%s\": it is no image of a kind this program reads", path.c_str());
    const awString::CString suffix = typeSuffix(type);
    awUtil::Error why;
    for (const aw::Reference<awImageFileIO>& f : m_formats) {
        if (!f->canRead() || !f->matchReadExtension(suffix))
            continue;
        // A fresh copy for each format, so whatever a reader does to it does not reach type.
        awString::CString kind = type;
        bool loaded = false;
        ilSize size(0, 0, 1, 4);
        // Pen sketches are drawn, not read here: their own check tells why.
        if (abilities(type).penStrokes) {
            const std::string why = awTarvexImporter::readFailure(file, type);
            return why.empty() ? awUtil::Error()
                               : awUtil::Error(1, "Cannot open \"%s\": %s", path.c_str(), why.c_str());
        }
        // The stack of -1 names no real one, as this is a trial read. Success is judged by the
        // picture returned; loaded and size only complete the call.
        const bool read = f->supportMultiLayers() ? static_cast<bool>(f->open(file, -1, loaded, size, nullptr, nullptr))
                                                  : static_cast<bool>(f->readFlattenedImage(file, kind, nullptr));
        if (read)
            return awUtil::Error();
        // A format that declines the file without a word leaves it to the next (the layered TIFF
        // format a JPEG-compressed TIFF to the flattened one); the first cause told is the answer.
        if (!why.hasMessage() && f->lastError().hasMessage())
            why = f->lastError();
    }
    return why.hasMessage() ? why : damagedOrMislabelled(path.c_str());
}

bool awImageFileManager::getSortedImageFilesForDirectory(const awString::IString& folder,
                                                         std::list<awOS::Filename>& files)
{
    files.clear();
    if (!fileSystem()->getFilesForDirectory(folder, files))
        return false;
    // Types come from the suffix alone, so listing a large folder opens no files. An image without
    // a known suffix is left out, even if it would open by its first bytes.
    files.remove_if([this](const awOS::Filename& f) {
        const awString::CString type = guessImageFileType(f);
        return type.isEmpty() || !canReadImageFileType(type);
    });
    // The next and previous lists are cut from this one at a single place, which works only when
    // it is sorted.
    awFileSystemManager::sortFileNameList(files);
    return true;
}

bool awImageFileManager::getNextImageFiles(const awOS::Filename& file, std::list<awOS::Filename>& files)
{
    if (!getSortedImageFilesForDirectory(file.dirname(), files))
        return false;
    // Drops everything up to and including file by comparing names, so file itself need not be in
    // the list. With a, b, c and file b, c is left; if b has been deleted meanwhile, the answer is
    // still c.
    while (!files.empty() && awFileSystemManager::compareFileNames(files.front(), file) <= 0)
        files.pop_front();
    return true;
}

bool awImageFileManager::getPreviousImageFiles(const awOS::Filename& file, std::list<awOS::Filename>& files)
{
    if (!getSortedImageFilesForDirectory(file.dirname(), files))
        return false;
    // Finds the first entry not before file and cuts from there, file included. With 1, 2, 3, 4
    // and file 3, the list becomes 1, 2 and the nearest one is at the back. When all entries come
    // before file, cut is the end and nothing is erased.
    auto cut = std::find_if(files.begin(), files.end(), [&](const awOS::Filename& f) {
        return awFileSystemManager::compareFileNames(f, file) >= 0;
    });
    files.erase(cut, files.end());
    return true;
}

// This and the two functions below go through fileSystem(), so they also work when no file system
// manager has been installed yet.
awString::IString awImageFileManager::defaultImagesDirectory()
{
    return fileSystem()->defaultUserPicturesDirectory();
}

awString::IString awImageFileManager::generateAutoSaveFileName(const awString::IString& folder,
                                                               const awString::IString& name,
                                                               const awString::IString& suffix, bool checkExisting)
{
    return fileSystem()->generateAutoSaveFileName(folder, name, suffix, checkExisting);
}

bool awImageFileManager::associateFileWithApplicationIfApplicable(const awString::IString& path)
{
    return fileSystem()->associateFileWithApplicationIfApplicable(path);
}
