/*
 * Hands every read, open and save to the PSD base class, which does the work with its colour flag
 * set to false. The progress task is swapped for null on the way. Only the filters, the extensions
 * and one ability differ from the base.
 */
#include "awQvxFileIO.h"

#include "awPhotoshopFileExporter.h"
#include "awPhotoshopFileImporter.h"
#include "ilSPMemoryImg.h"

// The protected base constructor registers nothing, so these lists hold .qvx alone; the default
// one would add .psd as well.
awQvxFileIO::awQvxFileIO() : awPsdFileIO(false)
{
    readFilters.push_back(awString::IString(L"Varnholt Velloquine QVX Files (*.qvx)|*.qvx|"));
    writeFilters.push_back(awString::IString(L"Varnholt Velloquine QVX Files (*.qvx)|*.qvx|"));
    readExtensions.push_back(awString::IString(L".qvx"));
    writeExtensions.push_back(awString::IString(L".qvx"));
}

awUtil::Error awQvxFileIO::readWhole(const awOS::Filename& file, awImageFileRead& read, awFileMetadata* metadata,
                                     awUtil::AsyncTaskProgress*)
{
    return awPsdFileIO::readWhole(file, read, metadata, nullptr);
}

aw::Reference<ilSPMemoryImg> awQvxFileIO::open(const awOS::Filename& file, int stack, bool& layersLoaded, ilSize& size,
                                               awFileMetadata* metadata, awUtil::AsyncTaskProgress*)
{
    // With null progress the base's cancel test drops out, so layers that fail to load always
    // count as unreadable when the importer announced some.
    return awPsdFileIO::open(file, stack, layersLoaded, size, metadata, nullptr);
}

bool awQvxFileIO::save(ilSPMemoryImg& composite, const awOS::Filename& file, int stack, awFileMetadata* metadata,
                       bool option, awUtil::AsyncTaskProgress*)
{
    return awPsdFileIO::save(composite, file, stack, metadata, option, nullptr);
}

awImageFileAbilities awQvxFileIO::abilities(const awString::CString& suffix) const
{
    // The handheld program's own format: saved at one of its screen sizes unless the person
    // keeps the canvas size.
    awImageFileAbilities answer = awPsdFileIO::abilities(suffix);
    answer.deviceSized = true;
    return answer;
}
