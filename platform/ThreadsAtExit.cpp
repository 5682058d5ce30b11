#include "platform/ThreadsAtExit.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// How long every other thread must have been idle, and none ended, before the exit goes on.
constexpr std::chrono::milliseconds QuietFor{20};
constexpr std::chrono::milliseconds AtMost{1000};

// The state letter of a thread of this process ('R' runs or waits for a core), 0 when it is gone.
char threadState(const char *id)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%s/stat", id);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[512];
    const ssize_t size = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (size <= 0)
        return 0;
    text[size] = '\0';
    // "id (name) S ...": the name may hold blanks and parentheses; the state follows the last ')'.
    const char *end = std::strrchr(text, ')');
    return end && end[1] == ' ' ? end[2] : 0;
}

struct Threads
{
    int others = 0;
    bool anyRunning = false;
};

// Plain system calls only: by now Qt and the C++ library may be partly torn down.
Threads otherThreads()
{
    Threads seen;
    DIR *tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return seen;
    const long self = ::syscall(SYS_gettid);
    while (const dirent *entry = ::readdir(tasks)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9' || std::atol(entry->d_name) == self)
            continue;
        const char state = threadState(entry->d_name);
        if (state == 0)
            continue;
        ++seen.others;
        seen.anyRunning = seen.anyRunning || state == 'R';
    }
    ::closedir(tasks);
    return seen;
}

void finishRunningThreads()
{
    const Clock::time_point deadline = Clock::now() + AtMost;
    Clock::time_point quietSince = Clock::now();
    int lastCount = -1;
    while (Clock::now() < deadline) {
        const Threads now = otherThreads();
        if (now.others == 0)
            return;
        if (now.anyRunning || now.others != lastCount)
            quietSince = Clock::now();
        else if (Clock::now() - quietSince >= QuietFor)
            return;
        lastCount = now.others;
        ::usleep(1000);
    }
}

} // namespace

void finishRunningThreadsAtExit()
{
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(finishRunningThreads); });
}

} // namespace platform
