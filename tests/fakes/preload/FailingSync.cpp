// A disk that refuses to sync, for tests of what a failed sync does: fdatasync and fsync fail with
// EIO for regular files whose path begins with $ORLIN_FAILING_FILE_SYNC and for folders whose path
// begins with $ORLIN_FAILING_FOLDER_SYNC; every other call goes to the C library. Linked into a
// test program, or preloaded (LD_PRELOAD) into a program the test starts.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <limits.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool refused(int fd)
{
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        return false;
    const char *prefix = S_ISDIR(info.st_mode)   ? std::getenv("ORLIN_FAILING_FOLDER_SYNC")
                         : S_ISREG(info.st_mode) ? std::getenv("ORLIN_FAILING_FILE_SYNC")
                                                 : nullptr;
    if (!prefix || !*prefix)
        return false;
    char path[PATH_MAX] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
    return length > 0 && std::strncmp(path, prefix, std::strlen(prefix)) == 0;
}

using SyncCall = int (*)(int);

int syncUnlessRefused(int fd, SyncCall next)
{
    if (refused(fd)) {
        errno = EIO;
        return -1;
    }
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    return next(fd);
}

} // namespace

extern "C" int fdatasync(int fd)
{
    static const auto next = reinterpret_cast<SyncCall>(::dlsym(RTLD_NEXT, "fdatasync"));
    return syncUnlessRefused(fd, next);
}

extern "C" int fsync(int fd)
{
    static const auto next = reinterpret_cast<SyncCall>(::dlsym(RTLD_NEXT, "fsync"));
    return syncUnlessRefused(fd, next);
}
