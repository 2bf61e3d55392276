#pragma once
// Threads kept for short-lived work that comes again and again (the threads of each content
// search): work runs on an idle kept thread when there is one, else on a new thread, which then
// waits for the next work rather than ending. Ending a thread costs a thread start the next time
// and, on Linux, the release of its stack, which interrupts every processor running the process's
// other threads just as a search hands over its result.

#include <cstddef>
#include <functional>

namespace kelto {

// Runs `work` on a kept thread and returns at once; what `work` holds is released when it
// returns. Throws std::system_error when a thread is needed and the system refuses to start one.
// What work changes of its thread (such as its descriptor table) stays so for the next work.
void run_on_kept_thread(std::function<void()> work);

// How many kept threads are waiting for work now.
std::size_t idle_kept_threads();

}  // namespace kelto
