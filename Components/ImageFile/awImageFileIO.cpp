/*
 * Gives formats their inherited behaviour: placeholder metadata, a whole-file read that fails, and
 * abilities worked out from the format's own virtual answers. Suffix matching runs over the lists
 * a derived format fills.
 */
#include "awImageFileIO.h"

#include "awFileMetadata.h"

namespace {
bool matchSuffix(const std::vector<awString::IString>& list, const awString::CString& suffix)
{
    // Converted once, before the loop, because the entries are wide strings.
    const awString::IString wide(suffix, awString::eUTF8);
    for (const awString::IString& entry : list)
        if (entry.compare(wide) == 0)
            return true;
    return false;
}
} // namespace

bool awImageFileIO::getFileMetadata(const awOS::Filename&, awFileMetadata& metadata) const
{
    metadata.width = 100;
    metadata.height = 100;
    metadata.layerCount = 1;
    return true;
}

awUtil::Error awImageFileIO::readWhole(const awOS::Filename&, awImageFileRead&, awFileMetadata*,
                                       awUtil::AsyncTaskProgress*)
{
    // Leaves read untouched, so a format whose readsWhole() answers true has to override this.
    return awUtil::Error(1);
}

bool awImageFileIO::matchReadExtension(const awString::CString& suffix) const
{
    return matchSuffix(readExtensions, suffix);
}

bool awImageFileIO::matchWriteExtension(const awString::CString& suffix) const
{
    return matchSuffix(writeExtensions, suffix);
}

awImageFileAbilities awImageFileIO::abilities(const awString::CString&) const
{
    // Starts with everything false, so alpha, text layers and the other abilities not set below
    // stay off until a format overrides this. The suffix is ignored: all of a format's types get
    // the same answer.
    awImageFileAbilities answer;
    answer.readable = canRead();
    answer.writable = canWrite();
    answer.lossless = !willLoseData(0);
    answer.layers = supportMultiLayers();
    answer.depths = awImageFileAbilities::eDepth8;
    answer.ownedByApplication = true;
    return answer;
}
