// A file that takes a name just before a file is renamed to it: when renameat2 is asked to move a
// file to the path in $ORLIN_NAME_TAKEN_AT and nothing is there, a file holding the text of
// $ORLIN_NAME_TAKEN_WITH is made there first, as another program saving at that moment would;
// then the call goes on to the C library. Every other call goes to the C library unchanged.
// Linked into a test program (it stands in for the C library's renameat2 in the whole program).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

void takeName(int folder, const char *path)
{
    const char *at = std::getenv("ORLIN_NAME_TAKEN_AT");
    if (!at || !*at || std::strcmp(at, path) != 0)
        return;
    const int fd = ::openat(folder, path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const char *with = std::getenv("ORLIN_NAME_TAKEN_WITH");
    const size_t length = with ? std::strlen(with) : 0;
    if (length > 0 && ::write(fd, with, length) < 0)
        std::perror("name taken at rename");
    ::close(fd);
}

} // namespace

extern "C" int renameat2(int oldFolder, const char *oldPath, int newFolder, const char *newPath, unsigned int flags)
{
    using RenameCall = int (*)(int, const char *, int, const char *, unsigned int);
    static const auto next = reinterpret_cast<RenameCall>(::dlsym(RTLD_NEXT, "renameat2"));
    const int saved = errno;
    takeName(newFolder, newPath);
    errno = saved;
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    return next(oldFolder, oldPath, newFolder, newPath, flags);
}
