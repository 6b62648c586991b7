#pragma once
// Writes a layer stack with its composite to a temporary file on the background worker and,
// once the file is complete, puts it in the target's place (awOS::FileReplacement). A failed or
// cancelled write, a failed replacement and a target that is a folder (refused before anything
// is written) delete the temporary file and leave the target as it was; once the file is
// written the job can no longer be cancelled. A failed replacement fails with status 1.
//
// The caller counts the save as done only when start() returns 0 and isSucceeded() is true.

#include "TpThreadedTaskWithProgress.h"
#include "awOSFilename.h"
#include "awReference.h"
#include "awStringCString.h"
#include "awUtilError.h"

#include <string>

class ilSPMemoryImg;
struct awFileMetadata;

class TpThreadedTaskSaveFile : public TpThreadedTaskWithProgress {
public:
    // The job holds a reference on image. When temporary and target name the same file (in any
    // letter case) the file is written in place and nothing is moved.
    TpThreadedTaskSaveFile(aw::Reference<ilSPMemoryImg> image, int stack, awFileMetadata* metadata,
                           const awOS::Filename& temporary, const awString::IString& target,
                           const awString::CString& type, bool newPath);
    ~TpThreadedTaskSaveFile() override;

    void run(awUtil::AsyncTaskProgress* progress) override;
    awString::IString getTitle() const override { return L"Saving..."; }
    // From 4000 by 4000 pixel-layers on.
    bool showUI(const awUtil::AsyncTaskProgress::TaskInfo& info) const override { return sAtLeast(info, 4000.0); }

    bool isSucceeded() const { return m_succeeded; }
    // Why the save failed, naming the target (never the temporary file) and the cause; a
    // failure without a message when the format could not tell; success otherwise.
    const awUtil::Error& error() const { return m_error; }

    // error with every mention of the temporary file's path made the target's.
    static awUtil::Error sNamingTarget(const awUtil::Error& error, const std::string& temporary,
                                       const std::string& target);

private:
    aw::Reference<ilSPMemoryImg> m_image;
    awOS::Filename m_temporary;
    awString::IString m_target;
    int m_stack;
    awString::CString m_type;
    bool m_newPath;
    awFileMetadata* m_metadata;
    bool m_succeeded = false;
    awUtil::Error m_error;
};
