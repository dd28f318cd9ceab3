#pragma once
// Registers the value types of queued signals with Qt's meta-type system under exactly the
// names the signal declarations use. Call once on the main thread before any job runs.
void RegisterQueuedTypes();
