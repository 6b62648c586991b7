// The entry points of the layered formats that take an engine layer stack: each turns the stack
// into a layered picture or a picture into the stack through the picture-stack port (the
// engine's adapter behind it), and leaves the file to the format's picture-level reader or
// writer; pen sketches are painted through the port's stroke painters.
#include "PSD/awPhotoshopFileExporter.h"
#include "PSD/awPhotoshopFileImporter.h"
#include "PSD/awPsdFileIO.h"
#include "TZD/awTzdFileIO.h"
#include "awFileMetadata.h"
#include "awLayeredTiffIO.h"
#include "awPictureStackPort.h"
#include "ilSPMemoryImg.h"

namespace {

awPictureStackPort& port()
{
    return awPictureStackPort::sGet();
}

// The resolution a save writes: the caller's metadata, else 100 pixels per inch.
void takeResolution(awLayeredPicture& picture, const awFileMetadata* metadata)
{
    if (!metadata)
        return;
    picture.xResolution = metadata->xResolution;
    picture.yResolution = metadata->yResolution;
    picture.resolutionUnit = metadata->resolutionUnit;
}

} // namespace

bool awLayeredTiffIO::saveTiffImg(ilSPMemoryImg& composite, const awOS::Filename& file, int slot,
                                  awFileMetadata* metadata, awUtil::AsyncTaskProgress* progress)
{
    awLayeredPicture picture = port().fromStack(slot, &composite);
    takeResolution(picture, metadata);
    m_lastError = writePicture(picture, file, metadata, progress);
    return m_lastError.ok();
}

aw::Reference<ilSPMemoryImg> awLayeredTiffIO::openTiffImg(const awOS::Filename& file, int slot, bool& layersLoaded,
                                                          awFileMetadata* metadata,
                                                          awUtil::AsyncTaskProgress* progress)
{
    // Slot -1 asks for no layers; a slot without a stack loads none either.
    const bool stack = slot != -1 && port().hasStack(slot);
    layersLoaded = false;
    awLayeredPicture picture;
    m_lastError = readPicture(file, picture, stack, metadata, progress, port().readLimits());
    const awUtil::Error& error = m_lastError;
    if (error.failed()) {
        // A file that is no TIFF at all leaves the stack alone; any later failure empties it.
        if (stack && error.code() != eCannotOpen)
            port().resetToEmptyLayer(slot);
        return nullptr;
    }
    if (picture.composite)
        return picture.composite;
    layersLoaded = true;
    port().intoStack(picture, slot, awPictureStackPort::LoadStyle::eStoredLayers);
    // The picture only carries the document's size: no pixels of its own.
    return aw::Reference<ilSPMemoryImg>(
        new ilSPMemoryImg(nullptr, ilSize(picture.width, picture.height, 1, 4), ilUChar, ilInterleaved));
}

awUtil::Error awLayeredTiffIO::readWhole(const awOS::Filename& file, awImageFileRead& read, awFileMetadata* metadata,
                                         awUtil::AsyncTaskProgress* progress)
{
    read.style = awPictureStackPort::LoadStyle::eStoredLayers;
    m_lastError = readPicture(file, read.picture, true, metadata, progress, port().readLimits());
    read.layers = m_lastError.ok() && !read.picture.composite;
    return m_lastError;
}

bool awPhotoshopFileExporter::savePSDImg(ilSPMemoryImg& composite, const awOS::Filename& path, int stack,
                                         awFileMetadata* metadata, bool, awUtil::AsyncTaskProgress* progress)
{
    awLayeredPicture picture = port().fromStack(stack, &composite);
    takeResolution(picture, metadata);
    m_error = writePicture(picture, path, progress);
    return m_error.ok();
}

ilSize awPhotoshopFileImporter::openPSDImage(const awOS::Filename& path, int stack, bool& layersLoaded,
                                             awFileMetadata* metadata, awUtil::AsyncTaskProgress* progress)
{
    layersLoaded = false;
    awLayeredPicture picture;
    m_error = readPicture(path, picture, metadata, progress, port().readLimits());
    if (m_error.failed())
        return {};
    if (!port().intoStack(picture, stack, awPictureStackPort::LoadStyle::eNewLayers)) {
        m_error = awUtil::Error(eNoStack, "Cannot open \"%s\": the canvas took none of its layers",
                                path.path().asUTF8());
        return {};
    }
    layersLoaded = !picture.layers.empty();
    return ilSize(picture.width, picture.height, 1, 4);
}

awUtil::Error awPsdFileIO::readWhole(const awOS::Filename& file, awImageFileRead& read, awFileMetadata* metadata,
                                     awUtil::AsyncTaskProgress* progress)
{
    awPhotoshopFileImporter importer;
    importer.setPremultiplyAlpha(m_straightColour);
    read.style = awPictureStackPort::LoadStyle::eNewLayers;
    m_lastError = importer.readPicture(file, read.picture, metadata, progress, port().readLimits());
    read.layers = m_lastError.ok() && !read.picture.layers.empty();
    read.leftOut = read.layers ? importer.leftOut() : std::string();
    // Layer records that could not be read: the manager falls back on the merged image.
    m_layersUnreadable = !read.layers && importer.announcedLayers() > 0 && !(progress && progress->cancelled());
    return m_lastError;
}

awUtil::Error awTzdFileIO::readWhole(const awOS::Filename& file, awImageFileRead& read, awFileMetadata*,
                                     awUtil::AsyncTaskProgress*)
{
    m_layersUnreadable = false;
    read.style = awPictureStackPort::LoadStyle::eNewLayersTopCurrent;
    m_lastError = readPicture(file, read.picture, port().readLimits());
    read.layers = m_lastError.ok();
    return m_lastError;
}

bool awTzdFileIO::save(ilSPMemoryImg& composite, const awOS::Filename& file, int stack, awFileMetadata*, bool,
                       awUtil::AsyncTaskProgress*)
{
    m_lastError = writePicture(port().fromStack(stack, &composite), file);
    return m_lastError.ok();
}

aw::Reference<ilSPMemoryImg> awTzdFileIO::open(const awOS::Filename& file, int stack, bool& layersLoaded, ilSize& size,
                                               awFileMetadata*, awUtil::AsyncTaskProgress*)
{
    layersLoaded = false;
    m_layersUnreadable = false;
    m_lastError = awUtil::Error();
    size = ilSize(0, 0, 1, 4);
    if (!port().hasStack(stack))
        return {};
    awLayeredPicture picture;
    m_lastError = readPicture(file, picture, port().readLimits());
    if (m_lastError.failed())
        return {};
    if (!port().intoStack(picture, stack, awPictureStackPort::LoadStyle::eNewLayersTopCurrent)) {
        // The layers taken so far stay; the manager falls back on the composite.
        m_lastError = awUtil::Error(1, "Cannot read the layers of \"%s\": the engine refused a layer",
                                    file.path().asUTF8());
        m_layersUnreadable = true;
        return {};
    }
    size = ilSize(picture.width, picture.height, 1, 4);
    layersLoaded = true;
    return {};
}
