#pragma once

// Where the window's tree comes from: this machine's live system, a snapshot file, or a
// program that writes a snapshot to its standard output (CommandSource.h). Each refresh
// reads the source anew and yields the services the tree is built from, or the words why
// it could not.

#include <functional>
#include <memory>
#include <string>

#include "sysinfo/SystemServices.h"

namespace ruroviz {

struct SourceReading {
    std::shared_ptr<SystemServices> services;  // nullptr: the source could not be read
    std::string failure;                       // why, naming the file or the program
};

using SourceDone = std::function<void(SourceReading)>;

class WindowSource {
  public:
    virtual ~WindowSource() = default;

    // What the title names after "Ruroviz - " (a file's or a program's name); empty for
    // this machine's live system.
    virtual std::string Name() const = 0;
    // Reads the source and calls `done` once on the caller's thread: before returning,
    // or later from the front end's event loop for a source that waits for a program.
    virtual void Read(SourceDone done) = 0;
    // Ends a reading under way; its `done` is not called. Nothing where none runs.
    virtual void Stop() {}
};

// Services the caller keeps (the live system): every reading gives those same services.
std::unique_ptr<WindowSource> MakeFixedSource(SystemServices& services);

// A snapshot file, read again on each refresh; named after the file's base name.
std::unique_ptr<WindowSource> MakeSnapshotFileSource(std::string path);

// An NT machine without processes and drivers: the tree shows its two roots alone.
std::shared_ptr<SystemServices> MakeEmptyMachine();

}  // namespace ruroviz
