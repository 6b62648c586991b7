#pragma once
// Reads a document file into an engine layer stack on the background worker. Afterwards the
// caller reads the file type and read-only flag the reader reported and, when start() returned
// 0, the canvas image (a blank picture of the document's size).

#include "TpThreadedTaskWithProgress.h"
#include "awReference.h"
#include "awStringCString.h"

class ilSPMemoryImg;
struct awFileMetadata;

class TpThreadedTaskOpenFile : public TpThreadedTaskWithProgress {
public:
    // metadata (not owned) receives what the file tells; it may be null.
    TpThreadedTaskOpenFile(const awString::IString& file, int stack, const awString::CString& type, bool readOnly,
                           awFileMetadata* metadata);
    ~TpThreadedTaskOpenFile() override;

    void run(awUtil::AsyncTaskProgress* progress) override;
    awString::IString getTitle() const override { return L"Opening..."; }
    // From 6000 by 6000 pixel-layers on.
    bool showUI(const awUtil::AsyncTaskProgress::TaskInfo& info) const override { return sAtLeast(info, 6000.0); }

    aw::Reference<ilSPMemoryImg> getCanvasImage() const { return m_canvasImage; }
    const awString::CString& fileType() const { return m_type; }
    bool readOnly() const { return m_readOnly; }
    // The file's layers could not be read: its flattened picture was opened in their place.
    bool openedFlattened() const { return m_openedFlattened; }

private:
    awString::IString m_file;
    int m_stack;
    awString::CString m_type;
    bool m_readOnly;
    awFileMetadata* m_metadata;
    aw::Reference<ilSPMemoryImg> m_canvasImage;
    bool m_openedFlattened = false;
};
