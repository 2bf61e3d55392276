#pragma once
// Ending the session of a program started in a pseudo terminal, as a terminal that goes away
// does: the hang-up ends the jobs that honour it, those that ignore it live on.
#ifndef _WIN32

#include <sys/types.h>

namespace kelto {

// Sends the hang-up to every process of the session `leader` leads, kills the leader if it is
// still there after a short grace, and reaps it. `leader` must be an unreaped child of this
// process, which no one else reaps. Blocks for up to the grace and reads /proc: call it on a
// thread of its own.
void hang_up_session(pid_t leader);

}  // namespace kelto

#endif
