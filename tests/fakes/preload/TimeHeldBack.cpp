// A program stopped between writing a block to a file and giving the file its time back, as a kill
// within a block finds it: when futimens is asked to set a file's modification time (not to now)
// while the file is longer than $ORLIN_HOLD_TIME_ABOVE bytes, the calling thread stops there for
// good. Every other call goes to the C library unchanged. Linked into a test program (it stands in
// for the C library's futimens in the whole program).
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" int futimens(int fd, const struct timespec times[2])
{
    using TimesCall = int (*)(int, const struct timespec[2]);
    static const auto next = reinterpret_cast<TimesCall>(::dlsym(RTLD_NEXT, "futimens"));
    const char *above = std::getenv("ORLIN_HOLD_TIME_ABOVE");
    struct stat state = {};
    if (above && *above && times && times[1].tv_nsec != UTIME_NOW && times[1].tv_nsec != UTIME_OMIT &&
        ::fstat(fd, &state) == 0 && S_ISREG(state.st_mode) && state.st_size > std::atoll(above)) {
        for (;;)
            ::pause();
    }
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    return next(fd, times);
}
