// A disk that refuses to sync, for tests of what a failed sync does: fdatasync and fsync fail with
// EIO for regular files whose path begins with $ORLIN_FAILING_FILE_SYNC and for folders whose path
// begins with $ORLIN_FAILING_FOLDER_SYNC; every other call goes to the C library. A disk slow to
// sync (a network home, an ageing disk): a sync of a file or folder whose path begins with
// $ORLIN_SLOW_SYNC takes $ORLIN_SLOW_SYNC_MS milliseconds more. Linked into a test program, or
// preloaded (LD_PRELOAD) into a program the test starts.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <limits.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool under(int fd, const char *prefix)
{
    if (!prefix || !*prefix)
        return false;
    char path[PATH_MAX] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
    return length > 0 && std::strncmp(path, prefix, std::strlen(prefix)) == 0;
}

bool refused(int fd)
{
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        return false;
    return under(fd, S_ISDIR(info.st_mode)   ? std::getenv("ORLIN_FAILING_FOLDER_SYNC")
                     : S_ISREG(info.st_mode) ? std::getenv("ORLIN_FAILING_FILE_SYNC")
                                             : nullptr);
}

void slowed(int fd)
{
    const char *ms = std::getenv("ORLIN_SLOW_SYNC_MS");
    if (!ms || !under(fd, std::getenv("ORLIN_SLOW_SYNC")))
        return;
    const long delay = std::strtol(ms, nullptr, 10);
    if (delay > 0)
        ::usleep(useconds_t(delay) * 1000);
}

using SyncCall = int (*)(int);

int syncUnlessRefused(int fd, SyncCall next)
{
    if (refused(fd)) {
        errno = EIO;
        return -1;
    }
    slowed(fd);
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
