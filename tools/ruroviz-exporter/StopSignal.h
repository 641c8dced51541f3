#pragma once

// Waiting for the signal that ends the exporter (SIGTERM from systemd, SIGINT from a
// terminal). The POSIX folder provides it.

namespace ruroviz::exporter {

// Blocks the stop signals in the calling thread and every thread it starts after, so that
// only WaitForStopSignal takes them; a write to a closed connection is no signal either.
void BlockStopSignals();

// Returns the stop signal's number once one arrives.
int WaitForStopSignal();

}  // namespace ruroviz::exporter
