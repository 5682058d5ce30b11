#pragma once
// A write past the process's file-size limit (RLIMIT_FSIZE, as `ulimit -f` or `prlimit` sets it)
// raises SIGXFSZ, whose default action ends the process at once: the file being written is left
// short, what the person typed is lost and nobody is told. Ignored, the same write fails with
// EFBIG, as on a full disk, and the writers' own failure paths report it and keep the old files.
// Every program of the suite calls this first in main, before it starts any thread or program.

namespace platform {

void ignoreFileSizeSignal();

} // namespace platform
