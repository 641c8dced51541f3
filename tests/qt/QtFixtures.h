/*
 * Supplies the Qt tests with services that read the demo snapshot, a process tree built from them
 * and a recorder of tree events. Every DemoServices call reads the file again, so fixtures share
 * no state. DemoTree hands its own services and toolkit to the tree builder and can repeat the
 * build on the same tree. RecordingEvents appends a line of text for each event in order of
 * arrival. It logs a key before writing an answer back through the reference, so the log shows the
 * value that came in.
 */
#pragma once

// Fixtures of the Qt front end's tests: the demo snapshot's services, a toolkit and an
// event sink that record what reaches them.

#include <memory>
#include <string>
#include <vector>

#include "control/HostToolkit.h"
#include "control/qt/TreeViewWidget.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotServices.h"
#include "tests/support/Recorders.h"
#include "tree/Builder.h"
#include "tree/TreeView.h"

namespace ruroviz::test {

inline std::unique_ptr<snapshot::SnapshotServices> DemoServices() {
    return std::make_unique<snapshot::SnapshotServices>(
        snapshot::ReadSnapshotFile(RUROVIZ_SOURCE_DIR "/data/demo-snapshot.json"));
}

// The demo machine's tree, built as the control builds it.
struct DemoTree {
    DemoTree() : services(DemoServices()) { Build(); }
    // The builder lives just for this call; what it builds stays in `tree`. Calling it again
    // rebuilds the same object, so a model attached to it sees the change.
    void Build() { ProcessTreeBuilder(tree, *services, toolkit).EnumProcess(); }
    // The key must exist, as the result of Find is dereferenced unchecked.
    std::uint32_t IndexOf(std::string_view key) const { return tree.Nodes().Find(key)->Index(); }

    // The constructor's body already builds, so all three members must be ready by then; they are,
    // as members are initialised before the body runs.
    std::unique_ptr<snapshot::SnapshotServices> services;
    RecordingToolkit toolkit;
    TreeView tree;
};

// Records the tree's events as text, e.g. "MouseDown 1 0 150 300", "NodeClick Prozesse".
// A handler may write back: `keyAsciiAnswer` and `keyCodeAnswer` (-1: leave as is).
class RecordingEvents final : public TreeEvents {
  public:
    void Tree_Click() override { log.push_back("Click"); }
    void Tree_DblClick() override { log.push_back("DblClick"); }
    void Tree_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) override {
        log.push_back("KeyDown " + std::to_string(KeyCode) + " " + std::to_string(Shift));
        if (keyCodeAnswer >= 0) {
            KeyCode = keyCodeAnswer;
        }
    }
    void Tree_KeyPress(std::int16_t& KeyAscii) override {
        log.push_back("KeyPress " + std::to_string(KeyAscii));
        if (keyAsciiAnswer >= 0) {
            KeyAscii = keyAsciiAnswer;
        }
    }
    void Tree_KeyUp(std::int16_t& KeyCode, std::int16_t& Shift) override {
        log.push_back("KeyUp " + std::to_string(KeyCode) + " " + std::to_string(Shift));
    }
    void Tree_MouseDown(std::int16_t& Button, std::int16_t& Shift, float& x, float& y) override {
        Mouse("MouseDown", Button, Shift, x, y);
    }
    void Tree_MouseMove(std::int16_t& Button, std::int16_t& Shift, float& x, float& y) override {
        Mouse("MouseMove", Button, Shift, x, y);
    }
    void Tree_MouseUp(std::int16_t& Button, std::int16_t& Shift, float& x, float& y) override {
        Mouse("MouseUp", Button, Shift, x, y);
    }
    void Tree_NodeClick(const Node& node) override {
        log.push_back("NodeClick " + std::string(node.Text()));
    }

    // The log without mouse moves.
    std::vector<std::string> WithoutMoves() const {
        std::vector<std::string> kept;
        for (const auto& entry : log) {
            // Searching backwards from position 0 can match only at the very start, so this is a
            // test for the prefix.
            if (entry.rfind("MouseMove", 0) != 0) {
                kept.push_back(entry);
            }
        }
        return kept;
    }

    std::vector<std::string> log;
    std::int16_t keyAsciiAnswer = -1;
    std::int16_t keyCodeAnswer = -1;

  private:
    // Adding a half and cutting off rounds coordinates from zero up to the nearest whole number:
    // 149.6 is logged as 150. This keeps small fractions from the conversion to twips out of the
    // expected texts.
    void Mouse(const char* name, std::int16_t button, std::int16_t shift, float x, float y) {
        log.push_back(std::string(name) + " " + std::to_string(button) + " " +
                      std::to_string(shift) + " " + std::to_string(static_cast<int>(x + 0.5f)) +
                      " " + std::to_string(static_cast<int>(y + 0.5f)));
    }
};

}  // namespace ruroviz::test
