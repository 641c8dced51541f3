#pragma once

// A program's snapshot as the window's source: each reading runs the program (no shell),
// waits for it on a thread of its own, so that the window stays usable while it runs, and
// builds from what it wrote to its standard output. A program that cannot be started, ends
// with another status than 0 or writes no snapshot is a failed reading naming the program
// and the last line it wrote to its standard error.

#include <functional>
#include <memory>

#include "host/ChildProcess.h"
#include "host/Command.h"
#include "host/WindowSource.h"

namespace ruroviz {

// Runs `task` on the front end's user-interface thread, later, from its event loop. Called
// from the waiting thread; must be safe to call from any thread.
using PostToWindow = std::function<void(std::function<void()> task)>;

// What a program's end means for the window: its snapshot, or the failure's words.
SourceReading ReadingOfOutcome(const Command& command, const ChildOutcome& outcome);

// The last line of `errors` that holds more than blanks, without its line end; empty for
// none.
std::string LastLineOf(const std::string& errors);

// The program is killed where the source goes while it runs.
std::unique_ptr<WindowSource> MakeCommandSource(Command command, PostToWindow post);

}  // namespace ruroviz
