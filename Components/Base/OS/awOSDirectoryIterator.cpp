/*
 * Walks a folder tree through a queue whose front is the current entry. The constructor seeds it
 * with the root, and next() appends the front folder's children at the back before dropping the
 * front, which gives the level order. Each entry's kind is looked up once, when it is queued, so
 * the getters answer from stored state and may lag behind the disk.
 */
#include "awOSDirectoryIterator.h"

#include "awOSFile.h"
#include "awOSFileStatus.h"
#include "awVector.h"

#include <cassert>
#include <sys/stat.h>

namespace awOS {

DirectoryIterator::iteratorEntry DirectoryIterator::makeEntry(const awString::IString& path)
{
    // exists starts false, so a failed query and a missing entry look the same to the callers,
    // which queue neither.
    iteratorEntry entry;
    entry.path = path;
    FileStatus status;
    if (File::query(path, status).ok() && status.exists()) {
        entry.exists = true;
        entry.directory = status.isDirectory();
    }
    return entry;
}

DirectoryIterator::DirectoryIterator(const awString::IString& root)
{
    awString::IString path = root;
    // "/a//" becomes "/a", while "/" stays because the length must exceed 1.
    while (path.length() > 1 && (path[path.length() - 1] == L'/' || path[path.length() - 1] == L'\\'))
        path.erase(path.length() - 1, 1);
    iteratorEntry entry = makeEntry(path);
    if (entry.exists)
        m_queue.push_back(entry);
}

DirectoryIterator::~DirectoryIterator() = default;

bool DirectoryIterator::valid() const
{
    return !m_queue.empty();
}

const awString::IString& DirectoryIterator::getName() const
{
    assert(valid());
    return m_queue.front().path;
}

bool DirectoryIterator::onFile() const
{
    assert(valid());
    return !m_queue.front().directory;
}

bool DirectoryIterator::onDirectory() const
{
    assert(valid());
    return m_queue.front().directory;
}

void DirectoryIterator::prune()
{
    // Only next() reads this flag, so prune() must come before it; on a file it changes nothing.
    if (!m_queue.empty())
        m_queue.front().pruned = true;
}

void DirectoryIterator::next()
{
    if (m_queue.empty())
        return;
    const iteratorEntry& current = m_queue.front();
    if (current.directory && !current.pruned) {
        // Enter every folder once: links that lead back up the tree would otherwise make the
        // walk grow without end.
        struct stat info;
        // Stays true when stat fails, so the folder is still listed.
        bool firstVisit = true;
        // stat follows links, so a link and the folder it points to give the same pair.
        if (::stat(current.path.asUTF8(), &info) == 0)
            firstVisit = m_entered.insert({static_cast<unsigned long long>(info.st_dev),
                                           static_cast<unsigned long long>(info.st_ino)}).second;
        if (firstVisit) {
            aw::vector<awString::IString> children;
            File folder(current.path);
            (void)folder.readDir(children, true);   // a folder that cannot be listed has no children
            for (const awString::IString& child : children) {
                const awString::IString name = child.substr(child.rfind(L'/') + 1);
                // Queuing ".." would lead the walk up out of the root.
                if (name.compare(awString::IString(L".")) == 0 || name.compare(awString::IString(L"..")) == 0)
                    continue;
                iteratorEntry entry = makeEntry(child);
                if (entry.exists)
                    m_queue.push_back(entry);
            }
        }
    }
    // Dropped last, since current refers to this entry until its children are queued.
    m_queue.pop_front();
}

} // namespace awOS
