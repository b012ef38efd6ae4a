// Work that runs beside the message loops and posts a message when it ends (a long page laid
// out on a worker thread): counted, so that a pump that means to run until nothing more will
// come (tests, snapshots) can wait for it instead of finding an empty queue too early.
#pragma once

#include "base/types.h"

namespace nux::ui {

// A piece of such work begins; EndPendingWork when it has posted what it posts.
void BeginPendingWork();
void EndPendingWork();
// How many pieces are under way.
int PendingWork();
// Waits until no piece is under way, at most `ms` milliseconds (real time); true when none is.
bool WaitForPendingWork(DWORD ms);

}  // namespace nux::ui
