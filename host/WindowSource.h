#pragma once

// Where the window's tree comes from: this machine's live system, a snapshot file or
// standard input, a program that writes a snapshot to its standard output
// (CommandSource.h), or a server that answers one (UrlSource.h). Each refresh reads the
// source anew (standard input: what it held) and yields the services the tree is built
// from, or the words why it could not.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "sysinfo/SystemServices.h"
#include "sysinfo/snapshot/ByteSource.h"

namespace ruroviz {

// The most a snapshot that streams into the window may hold: a program's output, a
// server's reply (after its gzip is undone), standard input. The snapshot reader keeps at
// most about 8 bytes of memory per byte it reads, and the tree less than that again, so that
// the window stays well under 512 MB whatever the other end sends; a capture of about 2,000
// processes with 40 modules each fits. A larger capture is saved to a file and opened as
// one.
inline constexpr std::uint64_t kStreamedSnapshotBytes = std::uint64_t{32} << 20;

struct SourceReading {
    std::shared_ptr<SystemServices> services;  // nullptr: the source could not be read
    std::string failure;                       // why, naming the file or the program
};

// The snapshot `source` streams, read to its end under the name `name` (which its messages
// use); a failure, a lack of memory included, is its words.
SourceReading ReadStreamedSnapshot(snapshot::ByteSource& source, const std::string& name);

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

// What the title names for standard input.
inline constexpr std::string_view kStandardInputTitle = "(Standardeingabe)";

// A snapshot file, read again on each refresh; named after the file's base name. "-" is
// standard input, read once (at most kStreamedSnapshotBytes of it) and kept: each refresh
// rebuilds the tree from what it held; named kStandardInputTitle.
std::unique_ptr<WindowSource> MakeSnapshotFileSource(std::string path);

// An NT machine without processes and drivers: the tree shows its two roots alone.
std::shared_ptr<SystemServices> MakeEmptyMachine();

}  // namespace ruroviz
