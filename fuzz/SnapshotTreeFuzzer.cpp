// A snapshot of any content through the whole tree to its two outputs: the tree document is
// strict JSON with one entry a node, and the printed tree one line a node with no control
// character but the line ends.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "FuzzCheck.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotServices.h"

using namespace ruroviz;

namespace {

bool HasRawControl(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F || c1) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<snapshot::SnapshotServices> services;
    try {
        services.emplace(snapshot::ParseSnapshot(text, "fuzz.json"));
    } catch (const snapshot::SnapshotError&) {
        return 0;
    }
    TreeView tree;
    RecordedMessages messages;
    ProcessTreeBuilder(tree, *services, messages).EnumProcess();

    const std::string document = RenderTreeJson(tree, messages.Messages());
    fuzz::Check(!HasRawControl(document), "the document holds no raw control character");
    const auto parsed = nlohmann::json::parse(document, nullptr, false);
    fuzz::Check(!parsed.is_discarded(), "the tree document is JSON");
    fuzz::Check(parsed["nodes"].size() == tree.Size(), "one document entry a node");

    const std::string printed = RenderTreeText(tree);
    fuzz::Check(!HasRawControl(printed), "the printed tree holds no raw control character");
    fuzz::Check(
        static_cast<std::size_t>(std::count(printed.begin(), printed.end(), '\n')) == tree.Size(),
        "one printed line a node");
    return 0;
}
