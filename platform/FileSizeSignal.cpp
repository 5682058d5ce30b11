/*
 * Sets SIGXFSZ to be ignored process-wide, a setting that survives fork and exec.
 */
#include "platform/FileSizeSignal.h"

#include <csignal>

namespace platform {

void ignoreFileSizeSignal()
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

} // namespace platform
