// The snapshot reader on any text: it refuses with a SnapshotError or reads a snapshot that,
// written back, reads to the same snapshot and builds the same tree. Its own tokenizer is
// held to the JSON library's grammar: a text it reads is JSON, and a text it calls invalid
// JSON is none (its limits aside: nesting and runs of blanks; and a NUL byte, where the
// library stops reading).

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotServices.h"
#include "sysinfo/snapshot/SnapshotWriter.h"

using namespace ruroviz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    snapshot::Snapshot parsed;
    try {
        parsed = snapshot::ParseSnapshot(text, "fuzz.json");
    } catch (const snapshot::SnapshotError& error) {
        const std::string message = error.what();
        // The library takes a NUL byte for the end of the text, and JSON does not.
        const bool grammar = message.starts_with("fuzz.json: invalid JSON") &&
                             text.find('\0') == std::string_view::npos &&
                             message.find("nesting deeper than") == std::string::npos &&
                             message.find("blank bytes in a row") == std::string::npos;
        fuzz::Check(!grammar || !nlohmann::json::accept(text), "what it calls invalid is no JSON");
        return 0;
    }
    fuzz::Check(nlohmann::json::accept(text), "what it reads is JSON");
    const std::string written = snapshot::WriteSnapshot(parsed);
    snapshot::Snapshot reread;
    try {
        reread = snapshot::ParseSnapshot(written, "written.json");
    } catch (const snapshot::SnapshotError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        fuzz::Check(false, "a written snapshot reads back");
    }
    fuzz::Check(snapshot::WriteSnapshot(reread) == written, "writing is a fixed point");
    snapshot::SnapshotServices original(std::move(parsed));
    snapshot::SnapshotServices again(std::move(reread));
    fuzz::Check(fuzz::TreeDocument(original) == fuzz::TreeDocument(again),
                "a written-back snapshot builds the same tree");
    return 0;
}
