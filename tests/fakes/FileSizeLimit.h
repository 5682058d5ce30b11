#pragma once
// A real shortfall for tests of file writing: files may not grow past a limit, and SIGXFSZ is
// ignored, so a write past the limit stops short or fails with EFBIG as on a full disk.

#include <QtGlobal>
#include <functional>
#include <optional>
#include <sys/types.h>

// Runs body in a forked child and hands back its answer; nullopt when the child did not end
// normally. The child ends with _exit: nothing of the parent's is torn down twice.
std::optional<bool> runInChild(const std::function<bool()> &body);

// Runs body in a forked child under the limit.
std::optional<bool> runUnderFileSizeLimit(qint64 limitBytes, const std::function<bool()> &body);

// Sets the limit on another running process, as `prlimit --pid` does; a negative limit lifts it.
// That process decides itself what SIGXFSZ does.
bool setFileSizeLimitOf(pid_t pid, qint64 limitBytes);

// The same limit on this whole process while it lives, for code that needs this process's
// windows and event loop. Nothing else of the test may grow a file meanwhile.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(qint64 limitBytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit &) = delete;
    ScopedFileSizeLimit &operator=(const ScopedFileSizeLimit &) = delete;
    bool isActive() const { return active_; }

private:
    bool active_ = false;
    qint64 previousSoft_ = 0;
    void (*previousHandler_)(int) = nullptr;
};
