#pragma once
// Qt ends its own threads late: the message-bus thread when the library's statics go, the pool's
// when the application object goes. Their wait returns once the thread has said it is finished,
// while the thread itself still has its last clean-up to run; Qt's library clean-up at the
// process's exit removes what that step needs, and the thread's data is then never freed (a leak
// report under the leak checker, at every tenth end or so). The program's exit therefore first
// lets the threads that are still running finish.

namespace platform {

// Call first in main, before anything makes a static object that owns a thread. At the process's
// exit, after the statics made during main are gone and before the libraries loaded at the start
// clean up, waits for the other threads that still run to end: until none has run or ended for a
// short while, at most a second. A thread that waits for ever (a library's idle thread) keeps
// nothing.
void finishRunningThreadsAtExit();

} // namespace platform
