/*
 * Writes the layered image under a temporary name and then moves it over the target. run() keeps a
 * fixed order: refuse a folder, write, stop on failure or cancel, close off cancelling, replace,
 * set the status. m_succeeded and m_error carry the outcome to the caller, who reads them after
 * start() has returned.
 */
#include "TpThreadedTaskSaveFile.h"

#include "awOSFileReplacement.h"
#include "awImageFileManager.h"
#include "awLog.h"
#include "ilSPMemoryImg.h"

#include <sys/stat.h>

TpThreadedTaskSaveFile::TpThreadedTaskSaveFile(aw::Reference<ilSPMemoryImg> image, int stack, awFileMetadata* metadata,
                                               const awOS::Filename& temporary, const awString::IString& target,
                                               const awString::CString& type, bool newPath)
    : m_image(std::move(image)), m_temporary(temporary), m_target(target), m_stack(stack), m_type(type),
      m_newPath(newPath), m_metadata(metadata)
{
}

TpThreadedTaskSaveFile::~TpThreadedTaskSaveFile() = default;

void TpThreadedTaskSaveFile::run(awUtil::AsyncTaskProgress* progress)
{
    const std::string temporary = m_temporary.path().asUTF8();
    // A folder in the target's place could never take the file: refused before any pixel is
    // written.
    struct stat st;
    // A stat() that fails, as for a target that does not exist yet, lets the save go on. A null
    // image also ends here, with an error built from the code alone.
    if (!m_image || (::stat(m_target.asUTF8(), &st) == 0 && S_ISDIR(st.st_mode))) {
        m_succeeded = false;
        m_error = m_image ? awUtil::Error(1, "Cannot save \"%s\": it is a folder", m_target.asUTF8()) : awUtil::Error(1);
        awOS::FileReplacement::sDiscardTemporary(temporary);
        return;
    }
    awImageFileManager* files = awImageFileManager::makeMeTheOne();
    m_succeeded = files->saveLayeredImageToFile(*m_image, m_stack, m_metadata, m_temporary, m_type, m_newPath, progress);
    if (!m_succeeded)
        m_error = sNamingTarget(files->lastError(), temporary, m_target.asUTF8());
    // After a cancel m_succeeded may still be true although the target was not replaced, so the
    // caller needs the status from start() as well.
    if (!m_succeeded || (progress && progress->cancelled())) {
        awOS::FileReplacement::sDiscardTemporary(temporary);
        return;
    }
    if (progress)
        progress->setEnableCancelButton(false);
    // The writer has already written to the target itself, so there is nothing to move and the
    // status stays as the writer left it.
    if (m_temporary.path().compareNoCase(m_target) == 0)
        return;
    std::string note;
    const bool replaced = awOS::FileReplacement::sReplace(temporary, m_target.asUTF8(), &note);
    if (!note.empty())
        awLog::log("save", "%s", note.c_str());
    // The write had set m_succeeded to true, so this branch has to take it back. The note, logged
    // above in either case, serves as the cause.
    if (!replaced) {
        m_error = awUtil::Error(1, "Cannot put the saved file in place of \"%s\": %s", m_target.asUTF8(),
                                note.empty() ? "the file system refused it" : note.c_str());
        awOS::FileReplacement::sDiscardTemporary(temporary);
        if (progress)
            progress->setStatus(awUtil::AsyncTaskProgress::eFailed);
        m_succeeded = false;
        return;
    }
    // The file is in place: a cancel that raced the button's disabling comes too late.
    if (progress)
        progress->setStatus(awUtil::AsyncTaskProgress::eSucceeded);
}

awUtil::Error TpThreadedTaskSaveFile::sNamingTarget(const awUtil::Error& error, const std::string& temporary,
                                                   const std::string& target)
{
    if (!error.hasMessage())
        return error;
    // The person knows the file they saved to, not the temporary one beside it.
    std::string text = error.messageString()->asUTF8();
    // The search resumes behind the inserted target. With temporary "/a/x" and target "/a/x.tif"
    // it would otherwise find "/a/x" again in its own replacement and never end. An empty
    // temporary matches everywhere, hence the test for it.
    for (std::size_t at = text.find(temporary); !temporary.empty() && at != std::string::npos;
         at = text.find(temporary, at + target.size()))
        text.replace(at, temporary.size(), target);
    return awUtil::Error(error.code(), awString::IString(text.c_str(), awString::eUTF8));
}
