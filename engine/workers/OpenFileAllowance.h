#pragma once
// The files this process may hold open at once (RLIMIT_NOFILE), raised toward what the run
// needs: the start checks its run's need with it, and the decoding thread the platform
// decoder's before its helper starts.

// The soft limit, raised toward `needed` as far as the hard limit lets it: the number of
// files the process may now hold open (a very large number when unlimited).
long OpenFilesAllowedFor(int needed);
