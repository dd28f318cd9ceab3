#pragma once
// Whether Qt's QLockFile may be used at a lock name without waiting.
#include <QString>

// True when the lock's name is free or a plain file of its own (one link) and no removal lock
// stands beside it. Qt reads a lock it cannot take to tell a dead holder, and takes a dead
// holder's lock over through a second lock, "<name>.rmlock", which it reads too: a named pipe
// at either name would hold that read for good, and a link would be read through. Looked at
// without following a link.
bool LockNameUsable(const QString& lock_path);
