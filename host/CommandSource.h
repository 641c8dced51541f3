#pragma once

// A program's snapshot as the window's source: each reading runs the program (no shell)
// and reads its snapshot as it streams from its standard output, on a thread of its own
// (BackgroundReading.h), so that the window stays usable while it runs. The reading keeps
// no more of the output than the snapshot reader does, and stops at kStreamedSnapshotBytes:
// a program whose output is no snapshot, or is larger, is killed at once. A program that
// cannot be started, ends with another status than 0 or writes no snapshot is a failed
// reading naming the program and the last line it wrote to its standard error.

#include <memory>
#include <string>

#include "host/BackgroundReading.h"
#include "host/ChildProcess.h"
#include "host/Command.h"
#include "host/WindowSource.h"

namespace ruroviz {

// Runs the started program's reading to its end: reads its snapshot from its standard
// output, kills it where the reading fails before the output ends, and waits for it. What
// it means for the window: its snapshot, or the failure's words.
SourceReading ReadProgramSnapshot(const Command& command, ChildProcess& child);

// The last line of `errors` that holds more than blanks, without its line end; empty for
// none.
std::string LastLineOf(const std::string& errors);

// What a title names for a command: the program's name, and for ssh the program it runs
// and the host it runs on ("ruroviz-print auf build01").
std::string CommandTitle(const Command& command);

// The program is killed where the source goes while it runs. The title names `name`, or
// where it is empty what CommandTitle says.
std::unique_ptr<WindowSource> MakeCommandSource(Command command, PostToWindow post,
                                                std::string name = {});

}  // namespace ruroviz
