// Form1 over the sources that are not the live system: a snapshot file, and the finding
// of nodes in what it shows.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/Form1.h"
#include "host/NodeFinder.h"
#include "host/WindowSource.h"
#include "tests/support/Recorders.h"

namespace ruroviz {
namespace {

using test::RecordingToolkit;
using Strings = std::vector<std::string>;

const std::string kDemo = RUROVIZ_SOURCE_DIR "/data/demo-snapshot.json";

// The roots and the processes below "Prozesse", in order.
Strings TopOf(const TreeView& tree) {
    Strings texts;
    for (auto root = tree.FirstChildIndex(0); root != 0; root = tree.NextIndex(root)) {
        texts.emplace_back(tree.TextOf(root));
        if (tree.KeyOf(root) == "r") {
            for (auto process = tree.FirstChildIndex(root); process != 0;
                 process = tree.NextIndex(process)) {
                texts.emplace_back("  " + std::string(tree.TextOf(process)));
            }
        }
    }
    return texts;
}

struct FileWindow {
    explicit FileWindow(const std::string& path) : form(toolkit, MakeSnapshotFileSource(path)) {}
    RecordingToolkit toolkit;
    Form1 form;
};

// A snapshot file the test changes between refreshes.
struct TemporaryFile {
    explicit TemporaryFile(const std::string& name)
        : path((std::filesystem::temp_directory_path() /
                ("ruroviz-host-" +
                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" + name))
                   .string()) {}
    ~TemporaryFile() { std::filesystem::remove(path); }
    void Write(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
    std::string path;
};

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Form1Source, ASnapshotFileIsReadWhenTheWindowLoadsAndOnEachRefresh) {
    TemporaryFile file("refresh.json");
    file.Write(Contents(kDemo));
    FileWindow window(file.path);
    EXPECT_EQ(window.form.Title(),
              "Ruroviz - " + std::filesystem::path(file.path).filename().string());
    // Before the load: the two roots alone.
    EXPECT_EQ(TopOf(window.form.Zevudar1.Tree()), (Strings{"Prozesse", "Device Driver"}));

    window.form.Load();
    const Strings demo = TopOf(window.form.Zevudar1.Tree());
    ASSERT_GT(demo.size(), 5u);
    EXPECT_EQ(demo[1], "  System");
    EXPECT_EQ(window.toolkit.pointers, (std::vector<int>{kPointerHourglass, kPointerDefault}));
    EXPECT_TRUE(window.toolkit.boxes.empty());
    EXPECT_FALSE(window.form.Reading());

    // The file changes: "&Aktualisieren" reads it again.
    file.Write(R"({"format": "ruroviz-snapshot", "version": 1, "processes": [], "drivers": []})");
    window.form.btnCommand_Click(0);
    EXPECT_EQ(TopOf(window.form.Zevudar1.Tree()), (Strings{"Prozesse", "Device Driver"}));
    EXPECT_TRUE(window.toolkit.boxes.empty());
}

TEST(Form1Source, AFileThatCannotBeReadIsShownInABoxAndLeavesTheTwoRoots) {
    struct Case {
        std::string name;
        std::string contents;  // empty: no file at all
        std::string message;   // what the box's text begins with, after the path
    };
    const Case cases[] = {
        {"missing.json", "", ": cannot read: No such file or directory"},
        {"garbage.json", "garbage", ":"},
        {"other.json", R"({"format": "something-else", "version": 1})", ":"},
    };
    for (const auto& c : cases) {
        TemporaryFile file(c.name);
        if (!c.contents.empty()) {
            file.Write(c.contents);
        }
        FileWindow window(file.path);
        window.form.Load();
        EXPECT_EQ(TopOf(window.form.Zevudar1.Tree()), (Strings{"Prozesse", "Device Driver"}))
            << c.name;
        ASSERT_EQ(window.toolkit.boxes.size(), 1u) << c.name;
        const auto& box = window.toolkit.boxes[0];
        EXPECT_EQ(box.title, "Ruroviz");
        EXPECT_EQ(box.icon, MessageIcon::Critical);
        EXPECT_EQ(box.text.rfind(file.path + c.message, 0), 0u) << box.text;
        // The box comes after the pointer is back; the window stays usable.
        EXPECT_EQ(window.toolkit.pointers, (std::vector<int>{kPointerHourglass, kPointerDefault}));
        EXPECT_FALSE(window.form.Reading());

        // Mended meanwhile: the next refresh shows it.
        file.Write(Contents(kDemo));
        window.form.btnCommand_Click(0);
        EXPECT_GT(TopOf(window.form.Zevudar1.Tree()).size(), 5u) << c.name;
        EXPECT_EQ(window.toolkit.boxes.size(), 1u);
    }
}

TEST(Form1Source, TheLiveSystemsWindowIsTitledRurovizAndLoadsNothingMore) {
    // The fixed services of the live window: built with the control, Load reads nothing.
    auto services = MakeEmptyMachine();
    RecordingToolkit toolkit;
    Form1 live(toolkit, *services);
    EXPECT_EQ(live.Title(), "Ruroviz");
    live.Load();
    EXPECT_TRUE(toolkit.pointers.empty());
}

}  // namespace
}  // namespace ruroviz
