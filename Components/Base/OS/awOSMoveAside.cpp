#include "awOSMoveAside.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace awOS {

namespace {

// from to the name to, in one step that never replaces what is at to; 0, else the cause.
int moveWithoutReplacing(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    const int renameError = errno;
    // A kernel or file system without the flag: a second name for the same entry (refused when
    // the name is taken, as the rename is), then the first name goes.
    if (renameError != EINVAL && renameError != ENOSYS && renameError != EOPNOTSUPP)
        return renameError;
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0)
        return errno;
    if (::unlink(from.c_str()) != 0) {
        const int unlinkError = errno;
        (void)::unlink(to.c_str());
        return unlinkError;
    }
    return 0;
}

} // namespace

std::string moveAsideToFreeName(const std::string& path, const std::string& suffix, int* errorNumber)
{
    int error = EEXIST;
    for (int n = 1; n <= kMoveAsideNames; ++n) {
        const std::string name = n == 1 ? path + suffix : path + suffix + "-" + std::to_string(n);
        error = moveWithoutReplacing(path, name);
        if (error == 0)
            return name;
        if (error != EEXIST)
            break;
    }
    if (errorNumber)
        *errorNumber = error;
    return {};
}

} // namespace awOS
