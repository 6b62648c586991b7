#pragma once
// Reads a document file into an engine layer stack on the background worker (or puts a file read
// whole before, TpThreadedTaskReadFile's, into it). Afterwards the caller reads the file type and
// read-only flag the reader reported and, when start() returned 0, the canvas image (a blank
// picture of the document's size).

#include "TpThreadedTaskWithProgress.h"
#include "awReference.h"
#include "awStringCString.h"

class ilSPMemoryImg;
struct awFileMetadata;
struct awImageFileRead;

class TpThreadedTaskOpenFile : public TpThreadedTaskWithProgress {
public:
    // metadata (not owned) receives what the file tells; it may be null. read (not owned), when
    // given, is the file read whole before: it goes into the stack and the file is not read again.
    TpThreadedTaskOpenFile(const awString::IString& file, int stack, const awString::CString& type, bool readOnly,
                           awFileMetadata* metadata, awImageFileRead* read = nullptr);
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
    awImageFileRead* m_read;
};

// Reads a file whole on the background worker, touching no stack (the image file manager's
// readImageFile), so that an open refuses a file that cannot be read while the drawing shown is
// still there. start() answers 0 when it was read, 2 when cancelled, else a failure.
class TpThreadedTaskReadFile : public TpThreadedTaskWithProgress {
public:
    // read (not owned) receives the file.
    TpThreadedTaskReadFile(const awString::IString& file, awImageFileRead& read) : m_file(file), m_read(read) {}

    void run(awUtil::AsyncTaskProgress* progress) override;
    awString::IString getTitle() const override { return L"Opening..."; }
    bool showUI(const awUtil::AsyncTaskProgress::TaskInfo& info) const override { return sAtLeast(info, 6000.0); }

private:
    awString::IString m_file;
    awImageFileRead& m_read;
};
