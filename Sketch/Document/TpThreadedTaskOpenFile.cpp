#include "TpThreadedTaskOpenFile.h"

#include "awImageFileManager.h"
#include "ilSPMemoryImg.h"

TpThreadedTaskOpenFile::TpThreadedTaskOpenFile(const awString::IString& file, int stack, const awString::CString& type,
                                               bool readOnly, awFileMetadata* metadata)
    : m_file(file), m_stack(stack), m_type(type), m_readOnly(readOnly), m_metadata(metadata)
{
}

TpThreadedTaskOpenFile::~TpThreadedTaskOpenFile() = default;

void TpThreadedTaskOpenFile::run(awUtil::AsyncTaskProgress* progress)
{
    m_canvasImage = awImageFileManager::makeMeTheOne()->openImageIntoLayerStack(awOS::Filename(m_file), m_stack,
                                                                                m_type, m_readOnly, m_metadata, progress,
                                                                                &m_openedFlattened);
}
