#include "awPsdFileIO.h"

#include "awFileMetadata.h"
#include "awOSFilename.h"
#include "awPhotoshopFileExporter.h"
#include "awPhotoshopFileImporter.h"
#include "awStringIString.h"
#include "ilSPMemoryImg.h"
#include "libPSD.h"

#include <string>

awPsdFileIO::awPsdFileIO() : awPsdFileIO(true)
{
    readFilters.push_back(awString::IString(L"Adobe Photoshop PSD Files (*.psd)|*.psd|"));
    writeFilters.push_back(awString::IString(L"Adobe Photoshop PSD Files (*.psd)|*.psd|"));
    readExtensions.push_back(awString::IString(L".psd"));
    writeExtensions.push_back(awString::IString(L".psd"));
}

awPsdFileIO::awPsdFileIO(bool straightColour) : m_straightColour(straightColour) {}

bool awPsdFileIO::getFileMetadata(const awOS::Filename& file, awFileMetadata& metadata) const
{
    return getFileMetadata(file.path(), metadata);
}

bool awPsdFileIO::getFileMetadata(const awString::IString& path, awFileMetadata& metadata)
{
    using namespace vrnh::libPSD;
    const std::string name = path.asUTF8();
    PSDFile* file = PSDOpen(name.c_str(), false);
    if (!file)
        return false;
    // A kind the importer refuses (16 bits, CMYK, ...) has no metadata either, so that an open
    // is refused on the header alone, before the drawing shown is closed.
    const PSDFileMeta* meta = PSDGetLastError(file) == kPSDNoError ? PSDGetFileMeta(file) : nullptr;
    const bool ok = meta != nullptr && awPhotoshopFileImporter::sReadsKind(meta->depth, meta->mode);
    if (ok) {
        metadata.width = static_cast<std::int32_t>(meta->columns);
        metadata.height = static_cast<std::int32_t>(meta->rows);
        metadata.layerCount = static_cast<std::int32_t>(meta->layerCount);
    }
    PSDClose(file);
    return ok;
}

aw::Reference<ilSPMemoryImg> awPsdFileIO::open(const awOS::Filename& file, int stack, bool& layersLoaded, ilSize& size,
                                               awFileMetadata* metadata, awUtil::AsyncTaskProgress* progress)
{
    awPhotoshopFileImporter importer;
    importer.setPremultiplyAlpha(m_straightColour);
    size = importer.openPSDImage(file, stack, layersLoaded, metadata, progress);
    m_lastError = importer.error();
    // Layer records that could not be read: the manager falls back on the merged image.
    m_layersUnreadable =
        stack != -1 && !layersLoaded && importer.announcedLayers() > 0 && !(progress && progress->cancelled());
    return {};
}

bool awPsdFileIO::save(ilSPMemoryImg& composite, const awOS::Filename& file, int stack, awFileMetadata* metadata,
                       bool option, awUtil::AsyncTaskProgress* progress)
{
    awPhotoshopFileExporter exporter;
    exporter.setUnPremultiplyAlpha(m_straightColour);
    const bool saved = exporter.savePSDImg(composite, file, stack, metadata, option, progress);
    m_lastError = exporter.error();
    return saved;
}

bool awPsdFileIO::getFlattenedImageSize(const awOS::Filename& file, int& width, int& height)
{
    awPhotoshopFileImporter importer;
    importer.setPremultiplyAlpha(m_straightColour);
    // The importer leaves the outputs alone when it read nothing: that is a failure, not a size.
    int w = -1, h = -1;
    importer.getPSDImageSize(file, w, h);
    if (w < 0 || h < 0)
        return false;
    width = w;
    height = h;
    return true;
}

aw::Reference<ilSPMemoryImg> awPsdFileIO::readFlattenedImage(const awOS::Filename& file, awString::CString& type,
                                                             awFileMetadata* metadata)
{
    awPhotoshopFileImporter importer;
    importer.setPremultiplyAlpha(m_straightColour);
    return importer.readFlattenedImage(file, type, metadata);
}

awImageFileAbilities awPsdFileIO::abilities(const awString::CString& suffix) const
{
    // The file's merged picture is written by whichever program saved it last (or left out):
    // its layers are what it shows. The format belongs to another maker's program.
    awImageFileAbilities answer = awImageFileIO::abilities(suffix);
    answer.alpha = true;
    answer.pictureFromLayers = true;
    answer.ownedByApplication = false;
    return answer;
}
