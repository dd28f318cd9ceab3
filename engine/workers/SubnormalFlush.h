#pragma once
// Subnormal floats (magnitudes below about 1.2e-38) cost many times a normal operation on
// most processors, and a filter or recurrence that decays after loud input lingers among
// them for as long as the input stays silent. Values that small change nothing the program
// shows or writes, so every computing thread rounds them to zero (flush-to-zero and
// denormals-are-zero). The mode belongs to each thread: a thread sets it for itself.

// Sets the mode on the calling thread for as long as it runs.
void FlushSubnormalsOnThisThread();

// True when the calling thread flushes subnormal results and inputs to zero.
bool SubnormalsFlushedOnThisThread();

// Sets the mode on the calling thread for its scope and restores the previous mode after,
// for computations that may run on a thread the program does not own.
class SubnormalsFlushedScope {
 public:
  SubnormalsFlushedScope();
  ~SubnormalsFlushedScope();
  SubnormalsFlushedScope(const SubnormalsFlushedScope&) = delete;
  SubnormalsFlushedScope& operator=(const SubnormalsFlushedScope&) = delete;

 private:
  unsigned long long saved_;
};
