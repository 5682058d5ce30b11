/*
 * Lowers the soft RLIMIT_FSIZE for a forked child, for another process or for this one during an
 * object's lifetime. The hard limit is passed back unchanged, which is what lets an unprivileged
 * process raise the soft one again.
 */
#include "FileSizeLimit.h"

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

std::optional<bool> runInChild(const std::function<bool()> &body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0)
        ::_exit(body() ? 0 : 1);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return std::nullopt;
    // Exit codes 0 and 1 carry the body's true and false. A signal or a higher code, such as the 3
    // for a failed setrlimit, means there is no answer.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return std::nullopt;
    return WEXITSTATUS(status) == 0;
}

std::optional<bool> runUnderFileSizeLimit(qint64 limitBytes, const std::function<bool()> &body)
{
    return runInChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = rlim_t(limitBytes);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(3);
        return body();
    });
}

bool setFileSizeLimitOf(pid_t pid, qint64 limitBytes)
{
    rlimit limit{};
    if (::prlimit(pid, RLIMIT_FSIZE, nullptr, &limit) != 0)
        return false;
    limit.rlim_cur = limitBytes < 0 ? limit.rlim_max : rlim_t(limitBytes);
    return ::prlimit(pid, RLIMIT_FSIZE, &limit, nullptr) == 0;
}

ScopedFileSizeLimit::ScopedFileSizeLimit(qint64 limitBytes)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    previousSoft_ = qint64(limit.rlim_cur);
    // Ignored before the limit drops, because the default action of SIGXFSZ would end the process.
    // If setrlimit then fails, the handler is restored at once and the destructor does nothing.
    previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = rlim_t(limitBytes);
    active_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    if (!active_)
        ::signal(SIGXFSZ, previousHandler_);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    if (active_) {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = rlim_t(previousSoft_);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, previousHandler_);
    }
}
