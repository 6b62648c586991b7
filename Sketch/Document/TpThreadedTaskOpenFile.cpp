/*
 * Both jobs run on the worker and pass their work to the image file manager. One fills a layer
 * stack and keeps the resulting canvas image; the other fills the caller's read record, which the
 * first can then take in place of reading the file.
 */
#include "TpThreadedTaskOpenFile.h"

#include "awImageFileManager.h"
#include "ilSPMemoryImg.h"

TpThreadedTaskOpenFile::TpThreadedTaskOpenFile(const awString::IString& file, int stack, const awString::CString& type,
                                               bool readOnly, awFileMetadata* metadata, awImageFileRead* read)
    : m_file(file), m_stack(stack), m_type(type), m_readOnly(readOnly), m_metadata(metadata), m_read(read)
{
}

TpThreadedTaskOpenFile::~TpThreadedTaskOpenFile() = default;

void TpThreadedTaskOpenFile::run(awUtil::AsyncTaskProgress* progress)
{
    awImageFileManager& files = *awImageFileManager::makeMeTheOne();
    m_canvasImage = m_read ? files.openImageIntoLayerStack(awOS::Filename(m_file), *m_read, m_stack, m_type,
                                                           m_readOnly, m_metadata, progress, &m_openedFlattened)
                           : files.openImageIntoLayerStack(awOS::Filename(m_file), m_stack, m_type, m_readOnly,
                                                           m_metadata, progress, &m_openedFlattened);
}

void TpThreadedTaskReadFile::run(awUtil::AsyncTaskProgress* progress)
{
    // Success is set only when the read worked and no cancel came in. Otherwise the status stays
    // as it is, so a cancel is not overwritten.
    if (awImageFileManager::makeMeTheOne()->readImageFile(awOS::Filename(m_file), m_read, progress) && progress &&
        !progress->cancelled())
        progress->setStatus(awUtil::AsyncTaskProgress::eSucceeded);
}
