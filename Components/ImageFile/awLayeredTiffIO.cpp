/*
 * Provides the one shared TIFF format object, routes the generic open and save calls to the
 * stack-level TIFF calls, and scales four-channel pictures to a given longer side. Instance_()
 * creates the object on first use, and the static reference keeps it alive afterwards. Scaling
 * stands apart from file access and touches no shared state.
 */
#include "awLayeredTiffIO.h"

#include "awLayeredTiffLayout.h"
#include "ilSPMemoryImg.h"

#include <algorithm>
#include <cstdio>

const char* const awLayeredTiffIO::AW_TIFF_SOFTWARE_TAG = "Orbel MultiLayer TIFF V1.0";
const char* const awLayeredTiffIO::AW_TIFF_SOFTWARE_TAG_11 = "Orbel MultiLayer TIFF V1.1";
aw::Reference<awImageFileIO> awLayeredTiffIO::m_instance;

awLayeredTiffIO::awLayeredTiffIO()
{
    const awString::IString filter(L"TIFF Files (*.tif,*.tiff)|*.tif;*.tiff|");
    readFilters.push_back(filter);
    writeFilters.push_back(filter);
    for (const wchar_t* suffix : {L".tif", L".tiff"}) {
        readExtensions.emplace_back(suffix);
        writeExtensions.emplace_back(suffix);
    }
}

awLayeredTiffIO* awLayeredTiffIO::Instance_()
{
    if (!m_instance) {
        // libtiff runs the tag extender while it sets up a file handle, so the hooks go in before
        // the object that opens files exists.
        awLayeredTiffLayout::installLibraryHooks();
        m_instance = new awLayeredTiffIO();
    }
    return static_cast<awLayeredTiffIO*>(m_instance.get());
}

void awLayeredTiffIO::TP_TIFFError(const char* module, const char* format, va_list arguments)
{
    // The module may be null, which %s must not be given.
    std::printf("Tiff Library Message - Module: %s\n", module ? module : "");
    std::vprintf(format, arguments);
    std::printf("\n");
}

aw::Reference<ilSPMemoryImg> awLayeredTiffIO::open(const awOS::Filename& file, int stack, bool& layersLoaded,
                                                   ilSize& size, awFileMetadata* metadata,
                                                   awUtil::AsyncTaskProgress* progress)
{
    aw::Reference<ilSPMemoryImg> picture = openTiffImg(file, stack, layersLoaded, metadata, progress);
    // size stays as the caller set it when opening fails. For a layered file the picture carries
    // only dimensions, no pixels.
    if (picture)
        size = ilSize(picture->getWidth(), picture->getHeight(), 1, 4);
    return picture;
}

bool awLayeredTiffIO::save(ilSPMemoryImg& composite, const awOS::Filename& file, int stack, awFileMetadata* metadata,
                           bool, awUtil::AsyncTaskProgress* progress)
{
    return saveTiffImg(composite, file, stack, metadata, progress);
}

aw::Reference<ilSPMemoryImg> awLayeredTiffIO::ResizeImg(ilSPMemoryImg* image, int side)
{
    if (!image || image->getNumChans() != 4 || side < 1)
        return nullptr;
    aw::Reference<ilSPMemoryImg> source(image);
    const int m = std::max(image->getWidth(), image->getHeight());
    if (m == side)
        return source;
    if (m < 1)
        return nullptr;
    float f = static_cast<float>(side) / static_cast<float>(m);
    // This choice holds for enlarging: 100 to 300 pixels (f = 3) is bilinear, 100 to 400 is
    // bicubic. Reductions override it below.
    FilterMethod filter = f >= 0.5f && f <= 3.0f ? eFilterBilinear : eFilterBicubic;
    if (m > side) {
        filter = eFilterBilinear;
        if (f < 0.5f) {
            // The smallest of 1/2, 1/4, 1/8 and 1/16 that is not below f (1/16 below that).
            float chosen = 0.0625f;
            // The candidates fall, so the last that passes wins: f = 0.2 passes 0.5 and 0.25 and
            // takes 0.25. The remaining step then still reduces.
            for (float candidate : {0.5f, 0.25f, 0.125f, 0.0625f})
                if (candidate >= f)
                    chosen = candidate;
            aw::Reference<ilSPMemoryImg> reduced(image->BoxFilter(chosen));
            if (!reduced || reduced->getWidth() < 1 || reduced->getHeight() < 1)
                return nullptr;
            source = reduced;
            // The factor now refers to the reduced picture: 1000 wide to 200, box-filtered to 250,
            // leaves 0.8.
            f = static_cast<float>(side) / static_cast<float>(std::max(source->getWidth(), source->getHeight()));
            if (f == 1.0f)
                return source;
        }
    }
    source->SetScaleAndRotation(f, f, 0.0f, 0.0f, 0.0f);
    source->setMinFilter(filter);
    source->setMagFilter(filter);
    // Truncation could give a thin picture no rows: 300 by 1 scaled to 200 has height 0.67, raised
    // to 1.
    const int w = std::max(1, static_cast<int>(static_cast<float>(source->getWidth()) * f));
    const int h = std::max(1, static_cast<int>(static_cast<float>(source->getHeight()) * f));
    aw::Reference<ilSPMemoryImg> result(new ilSPMemoryImg(ilSize(w, h, 1, 4), ilUChar, ilInterleaved));
    void* pixels = result->getDataPtr();
    if (!pixels)
        return nullptr;
    const ilStatus status = source->getScaleTile(0.0f, 0.0f, static_cast<float>(source->getWidth()),
                                                 static_cast<float>(source->getHeight()), pixels, w, h);
    // source may be the caller's own picture, so its scale is reset before the status is checked,
    // for a failed call too.
    source->SetScaleAndRotation(1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    if (status != ilStatusOK)
        return nullptr;
    return result;
}

awImageFileAbilities awLayeredTiffIO::abilities(const awString::CString& suffix) const
{
    awImageFileAbilities answer = awImageFileIO::abilities(suffix);
    answer.textLayers = true;
    answer.alpha = true;
    return answer;
}
