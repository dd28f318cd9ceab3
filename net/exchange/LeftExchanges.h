#pragma once
// Exchange threads that their caller stopped waiting for: one held inside Qt (a reply whose
// headers Qt is still merging, an access manager still waiting for its HTTP thread) ends on
// its own, touching nothing of the caller's. Kept here so that they are deleted once ended and
// so that the program's end knows whether Qt's threads may still be running.
class ExchangeThread;

namespace left_exchanges {

// Takes thread (finished or not); it is deleted once it has ended (ExchangeThread::HasEnded,
// which orders all it did before the delete).
void Leave(ExchangeThread* thread);

// Deletes the ended ones and waits up to ms milliseconds for the rest; true when none is left.
bool WaitForAll(int ms);

}  // namespace left_exchanges
