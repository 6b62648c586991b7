#ifndef AW_OS_DIRECTORYITERATOR_H
#define AW_OS_DIRECTORYITERATOR_H

#include "awList.h"
#include "awStringIString.h"

#include <set>
#include <utility>

namespace awOS {

// A breadth-first walk of a folder tree: the root, then its children in the order the system
// lists them, then the grandchildren, level by level. Only folders and regular files are
// visited; "." and ".." never. Folders that cannot be listed are walked as empty. A folder
// reached a second time (through a symbolic link that loops back) is visited but not entered
// again, so a walk always ends. Used by one thread at a time.
//
//   for (awOS::DirectoryIterator it(root); it.valid(); it.next())
//       if (it.onFile()) use(it.getName());
class DirectoryIterator {
public:
    struct iteratorEntry {
        awString::IString path;
        bool exists = false;
        bool directory = false;
        bool pruned = false;
    };

    // Trailing '/' and '\\' of root are dropped (a lone one stays). A missing root gives an
    // iterator that is not valid.
    explicit DirectoryIterator(const awString::IString& root);
    virtual ~DirectoryIterator();

    bool valid() const;
    const awString::IString& getName() const;   // the current entry's path; valid() must hold
    bool onFile() const;
    bool onDirectory() const;
    // The current folder's contents are not walked.
    void prune();
    // Queues the current folder's children (unless pruned) and moves to the next entry.
    void next();

private:
    static iteratorEntry makeEntry(const awString::IString& path);

    aw::list<iteratorEntry> m_queue;
    std::set<std::pair<unsigned long long, unsigned long long>> m_entered;   // (device, inode)
};

} // namespace awOS

#endif
