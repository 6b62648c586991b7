/*
 * Presents IFF files to the program as flattened pictures, registering the .iff filter and
 * extension. Loading runs from readFlattenedImage through readPicture to awIFFUtils::openImg,
 * while open returns no picture and save returns false.
 */
#include "awIffFileIO.h"

#include "awIFFUtils.h"
#include "awOSFilename.h"
#include "ilSPMemoryImg.h"

awIffFileIO::awIffFileIO()
{
    readFilters.push_back(awString::IString(L"IFF Files (*.iff)|*.iff|"));
    readExtensions.push_back(awString::IString(L".iff"));
}

aw::Reference<ilSPMemoryImg> awIffFileIO::open(const awOS::Filename&, int, bool&, ilSize& size, awFileMetadata*,
                                               awUtil::AsyncTaskProgress*)
{
    size = ilSize(0, 0, 1, 4);
    return {};
}

bool awIffFileIO::save(ilSPMemoryImg&, const awOS::Filename&, int, awFileMetadata*, bool, awUtil::AsyncTaskProgress*)
{
    return false;
}

bool awIffFileIO::getFlattenedImageSize(const awOS::Filename& file, int& width, int& height)
{
    return awIFFUtils::getImageSize(file, width, height);
}

aw::Reference<ilSPMemoryImg> awIffFileIO::readFlattenedImage(const awOS::Filename& file, awString::CString&, awFileMetadata*)
{
    awLayeredPicture picture;
    // Assigned on success too, so an earlier error does not linger. After a failure composite is
    // still in its fresh state.
    m_lastError = readPicture(file, picture);
    return picture.composite;
}

awUtil::Error awIffFileIO::readPicture(const awOS::Filename& file, awLayeredPicture& picture)
{
    // Cleared before loading, so a reused picture does not keep its old contents when the file
    // cannot be read.
    picture = awLayeredPicture();
    std::string why;
    aw::Reference<ilSPMemoryImg> image = awIFFUtils::openImg(file, &why);
    if (!image)
        return awUtil::Error(1, "Cannot open \"%s\": %s", file.path().asUTF8(), why.c_str());
    picture.width = image->getWidth();
    picture.height = image->getHeight();
    picture.composite = image;
    return awUtil::Error();
}
