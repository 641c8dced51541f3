// ruroviz-print as a user runs it: exit status, standard output and standard error.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "sysinfo/SafeText.h"
#include "tests/support/RunProgram.h"

namespace {

namespace fs = std::filesystem;
using ruroviz::testing::ProgramResult;
using ruroviz::testing::WithNewlines;

class PrintTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // A random part keeps two runs of the same test (two build trees) apart.
        dir_ = fs::temp_directory_path() /
               (std::string("ruroviz-print-test-") + test->test_suite_name() + "-" + test->name() +
                "-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path Write(const std::string& name, const std::string& text) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    static ProgramResult Run(const std::vector<std::string>& args) {
        return ruroviz::testing::RunProgram(RUROVIZ_PRINT_BINARY, args);
    }

    // Text output with the platform's line ends read as "\n".
    static ProgramResult RunText(const std::vector<std::string>& args) {
        ProgramResult result = Run(args);
        result.out = WithNewlines(result.out);
        result.err = WithNewlines(result.err);
        return result;
    }

    fs::path dir_;
};

const std::string kDemo = std::string(RUROVIZ_SOURCE_DIR) + "/data/demo-snapshot.json";

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A capture made under Wine by the 64-bit Windows build (cut to two processes of three
// modules each) replays on every platform to the tree and the JSON the Windows build
// printed from it.
TEST_F(PrintTest, AWindowsCaptureReplaysToTheTreeWindowsPrinted) {
    const std::string data = std::string(RUROVIZ_SOURCE_DIR) + "/tests/snapshot/data/";
    const ProgramResult text = RunText({"--snapshot", data + "wine-x86_64.json"});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out, Contents(data + "wine-x86_64.txt"));
    const ProgramResult json = Run({"--format", "json", "--snapshot", data + "wine-x86_64.json"});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out, Contents(data + "wine-x86_64.tree.json")) << "byte for byte";
}

TEST_F(PrintTest, PrintsTheDemoMachineAsAnIndentedTree) {
    const ProgramResult result = RunText({"--snapshot", kDemo});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_THAT(result.out, ::testing::StartsWith("Prozesse\n  System\n    Eigenschaften\n"
                                                  "      ProcessID: &H2\n"));
    EXPECT_THAT(result.out, ::testing::HasSubstr("\n  smss.exe\n"));
    EXPECT_THAT(result.out,
                ::testing::HasSubstr("\n      ExeFile: \\SystemRoot\\System32\\smss.exe\n"
                                     "      Type: 32-Bit\n"));
    EXPECT_THAT(result.out, ::testing::HasSubstr("\n  wowexec.exe\n"));
    EXPECT_THAT(result.out, ::testing::HasSubstr("      Type: 16-Bit\n"));
    EXPECT_THAT(result.out, ::testing::HasSubstr("\nDevice Driver\n  ntoskrnl.exe\n"
                                                 "    ImageBaseAdress: &H80100000\n"));
}

TEST_F(PrintTest, WritesTheTreeDocument) {
    const ProgramResult result = Run({"--format", "json", "--snapshot", kDemo});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto document = nlohmann::json::parse(result.out);
    EXPECT_EQ(document["format"], "ruroviz-tree");
    EXPECT_EQ(document["version"], 1);
    EXPECT_EQ(document["messages"], nlohmann::json::array());
    const auto& nodes = document["nodes"];
    EXPECT_EQ(nodes[0], nlohmann::json::parse(R"({"index": 1, "parent": 0, "key": "r",
        "text": "Prozesse", "image": 1, "selectedImage": 1})"));
    EXPECT_EQ(nodes[3], nlohmann::json::parse(R"({"index": 4, "parent": 3, "key": "C1A",
        "text": "Eigenschaften", "image": 5, "selectedImage": 6})"));
    EXPECT_EQ(nodes[4]["key"], nullptr);
}

TEST_F(PrintTest, ShowsThePlatformNoticeOnStandardErrorOrInTheDocument) {
    const auto path = Write("win95.json", R"({"format": "ruroviz-snapshot", "version": 1,
        "system": {"osVersion": {"platformId": 1, "majorVersion": 4}}, "processes": []})");
    const ProgramResult text = RunText({"--snapshot", path.string()});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out, "Prozesse\nDevice Driver\n");
    EXPECT_THAT(text.err, ::testing::StartsWith("Hinweis: Die Prozeßinformationen werden "));
    const ProgramResult json = Run({"--format=json", "--snapshot", path.string()});
    const auto messages = nlohmann::json::parse(json.out)["messages"];
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]["title"], "Hinweis");
    EXPECT_EQ(messages[0]["icon"], "exclamation");
    EXPECT_EQ(messages[0]["buttons"], "ok");
}

TEST_F(PrintTest, ControlCharactersInNamesReachNoTerminalRaw) {
    // A process named with an escape sequence and a C1 CSI, a module path and a driver
    // name with a newline that would forge a line of the tree.
    const auto path = Write("hostile.json", R"({"format": "ruroviz-snapshot", "version": 1,
        "system": {"pathSeparator": "/"},
        "processes": [{"id": 7, "handle": 4, "modules": [
            {"handle": 1, "fileName": "/bin/esc\u001b[31mRED\u001b[0m\u009b2J"},
            {"handle": 2, "fileName": "/lib/a.so\nDevice Driver"}]}],
        "drivers": [{"imageBase": 1, "baseName": "x\n  forged.sys\u007f",
                     "fileName": "/x\r\n"}]})");
    const ProgramResult text = RunText({"--snapshot", path.string()});
    ASSERT_EQ(text.status, 0) << text.err;
    for (const char raw : {'\x1B', '\r', '\x7F'}) {
        EXPECT_EQ(text.out.find(raw), std::string::npos) << static_cast<int>(raw);
    }
    EXPECT_EQ(text.out.find("\xC2\x9B"), std::string::npos);
    EXPECT_THAT(text.out, ::testing::HasSubstr("\n  esc\\x1B[31mRED\\x1B[0m\\u009B2J\n"));
    EXPECT_THAT(text.out, ::testing::HasSubstr("\n      a.so\\x0ADevice Driver\n"));
    EXPECT_THAT(text.out, ::testing::HasSubstr("\n  x\\x0A  forged.sys\\x7F\n"));
    EXPECT_THAT(text.out, ::testing::HasSubstr("\n    BaseFileName: /x\\x0D\\x0A\n"));

    const ProgramResult json = Run({"--format", "json", "--snapshot", path.string()});
    ASSERT_EQ(json.status, 0) << json.err;
    for (const std::string raw : {"\x1B", "\n  forged", "\x7F", "\xC2\x9B"}) {
        EXPECT_EQ(json.out.find(raw), std::string::npos) << raw;
    }
    EXPECT_THAT(json.out, ::testing::HasSubstr(R"(esc\u001b[31mRED\u001b[0m\u009B2J)"));
    const auto nodes = nlohmann::json::parse(json.out)["nodes"];
    EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), std::ssize(nodes))
        << "one line a node";
    EXPECT_TRUE(std::any_of(nodes.begin(), nodes.end(), [](const auto& node) {
        return node["text"] == "x\n  forged.sys\x7F";
    }));
}

TEST_F(PrintTest, AnUnreadableSnapshotGivesOneMessageAndExitOne) {
    const struct {
        const char* name;
        const char* text;
        const char* message;  // after "ruroviz-print: <path>: "
    } cases[] = {
        {"type.json",
         R"({"format": "ruroviz-snapshot", "version": 1, "processes": [{"id": 4, "handle": 8,
            "modules": [{"handle": "x"}]}]})",
         "processes[0].modules[0].handle: expected an unsigned integer"},
        {"negative.json",
         R"({"format": "ruroviz-snapshot", "version": 1, "processes": [{"id": -4}]})",
         "processes[0].id: expected an unsigned integer"},
        {"format.json", R"({"format": "something-else", "version": 1})", "format:"},
        {"syntax.json", R"({"format": "ruroviz-snapshot", "version": 1,)", ""},
    };
    for (const auto& c : cases) {
        const auto path = Write(c.name, c.text);
        const ProgramResult result = RunText({"--snapshot", path.string()});
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_EQ(result.out, "") << c.name;
        // The path as printed: a Windows temporary folder's "\\u" has its backslash doubled.
        EXPECT_THAT(result.err, ::testing::StartsWith(
                                    "ruroviz-print: " + ruroviz::EscapeForTerminal(path.string()) +
                                    ": " + c.message))
            << c.name;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    const ProgramResult missing = RunText({"--snapshot", (dir_ / "absent.json").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.err, ::testing::HasSubstr("absent.json"));
}

TEST_F(PrintTest, FindsNodesByTheirTextLikeGrep) {
    const ProgramResult found = RunText({"--snapshot", kDemo, "--find", "notepad.exe"});
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.out,
              "Prozesse@notepad.exe\n"
              "Prozesse@notepad.exe@Eigenschaften@ExeFile: C:\\WINNT\\system32\\notepad.exe\n"
              "Prozesse@notepad.exe\n"
              "Prozesse@notepad.exe@Eigenschaften@ExeFile: C:\\WINNT\\system32\\notepad.exe\n");

    const ProgramResult json = Run({"--snapshot", kDemo, "--find=ntoskrnl", "--format", "json"});
    EXPECT_EQ(json.status, 0);
    const auto document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["format"], "ruroviz-tree");
    const auto& nodes = document["nodes"];
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0]["key"], "X1");
    EXPECT_EQ(nodes[0]["text"], "ntoskrnl.exe");
    EXPECT_EQ(nodes[1]["parent"], nodes[0]["index"]);

    const ProgramResult none = RunText({"--snapshot", kDemo, "--find", "no such text"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "");
    const ProgramResult noneJson =
        Run({"--snapshot", kDemo, "--find", "no such text", "--format", "json"});
    EXPECT_EQ(noneJson.status, 1);
    EXPECT_EQ(nlohmann::json::parse(noneJson.out)["nodes"], nlohmann::json::array());
}

TEST_F(PrintTest, ComparesTwoSnapshots) {
    const std::string kHead = R"({"format": "ruroviz-snapshot", "version": 1, "processes": [)";
    const auto older = Write("old.json", kHead + R"({"id": 8, "handle": 4,
        "modules": [{"handle": 4096, "fileName": "C:\\app.exe"}]}]})");
    const auto newer = Write("new.json", kHead + R"({"id": 8, "handle": 4,
        "modules": [{"handle": 4096, "fileName": "C:\\app.exe"},
                    {"handle": 8192, "fileName": "C:\\evil.dll", "info": {"lpBaseOfDll": 8192}}]}]})");
    const ProgramResult text = RunText({"--diff", older.string(), newer.string()});
    EXPECT_EQ(text.status, 1) << text.err;  // as diff(1): they differ
    EXPECT_EQ(text.out, "+ Prozesse@app.exe@Module@evil.dll (ProcessID: &H8, BaseOfDll: &H2000)\n");
    // The handle a process was opened with is a leaf: --changes structure leaves it out.
    const auto reopened = Write("reopened.json", kHead + R"({"id": 8, "handle": 12,
        "modules": [{"handle": 4096, "fileName": "C:\\app.exe"}]}]})");
    const ProgramResult structure =
        RunText({"--diff", older.string(), reopened.string(), "--changes", "structure"});
    EXPECT_EQ(structure.status, 0) << structure.err;
    EXPECT_EQ(structure.out, "");
    EXPECT_EQ(RunText({"--diff", older.string(), reopened.string()}).status, 1);
    const ProgramResult json = Run({"--format", "json", "--diff", older.string(), newer.string()});
    EXPECT_EQ(nlohmann::json::parse(json.out)["changes"][0]["change"], "added");

    const ProgramResult same = RunText({"--diff", older.string(), older.string()});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, "");

    const ProgramResult missing = RunText({"--diff", older.string(), (dir_ / "absent").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.err, ::testing::HasSubstr("absent"));
}

TEST_F(PrintTest, ShowsItsVersion) {
    const ProgramResult version = RunText({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "ruroviz-print " RUROVIZ_VERSION "\n");
}

TEST_F(PrintTest, UsageErrorsExitTwoAndHelpExitsZero) {
    const std::vector<std::vector<std::string>> usageErrors = {
        {"--bogus"},
        {"--format", "xml"},
        {"--snapshot"},
        {"--format"},
        {"--snapshot", "a", "--capture", "b"},
        {"extra"},
        {"--find"},
        {"--diff", "a"},
        {"--diff=a", "b"},
        {"--diff", "a", "b", "--snapshot", "c"},
        {"--find", "x", "--capture", "y"},
        {"--diff", "a", "b", "--find", "x"},
        {"--diff", "a", "b", "--diff", "c", "d"},
        {"--changes", "structure"},
        {"--diff", "a", "b", "--changes", "modules"}};
    for (const auto& args : usageErrors) {
        const ProgramResult result = RunText(args);
        EXPECT_EQ(result.status, 2) << args.front();
        EXPECT_EQ(result.out, "") << args.front();
        EXPECT_THAT(result.err, ::testing::HasSubstr("Usage: ruroviz-print")) << args.front();
    }
    const ProgramResult help = RunText({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, ::testing::StartsWith("Usage: ruroviz-print"));
}

// Documents are the same bytes on every platform; text follows the console's line ends.
TEST_F(PrintTest, DocumentsEndLinesWithLineFeedsAndTextWithTheConsoleConvention) {
    const ProgramResult json = Run({"--format", "json", "--snapshot", kDemo});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out.find('\r'), std::string::npos);
    const ProgramResult text = Run({"--snapshot", kDemo});
    ASSERT_EQ(text.status, 0) << text.err;
    const auto lines = std::count(text.out.begin(), text.out.end(), '\n');
    std::size_t lineEnds = 0;
    for (auto at = text.out.find(ruroviz::testing::kTextLineEnd); at != std::string::npos;
         at = text.out.find(ruroviz::testing::kTextLineEnd, at + 1)) {
        ++lineEnds;
    }
    EXPECT_GT(lines, 100);
    EXPECT_EQ(static_cast<std::size_t>(lines), lineEnds);
}

}  // namespace
