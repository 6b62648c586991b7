/*
 * Gives a file query's result its blank state, at construction and on reset.
 */
#include "awOSFileStatus.h"

namespace awOS {

FileStatus::FileStatus()
    : m_exists(false), m_readable(false), m_writable(false), m_directory(false), m_file(false),
      m_remote(false), m_size(0), m_creationDate(0), m_lastModification(0)
{
}

void FileStatus::reset()
{
    m_exists = m_readable = m_writable = m_directory = m_file = m_remote = false;
    m_size = m_creationDate = m_lastModification = 0;
    // Without these, a reused object would keep the previous entry's owner and group.
    m_owner = awString::CString();
    m_group = awString::CString();
}

} // namespace awOS
