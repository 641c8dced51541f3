// ruroviz-print as a user runs it: exit status, standard output and standard error.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "sysinfo/SafeText.h"
#include "tests/support/RunProgram.h"

namespace {

namespace fs = std::filesystem;
using ruroviz::test::ProgramResult;
using ruroviz::test::WithNewlines;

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
        return ruroviz::test::RunProgram(RUROVIZ_PRINT_BINARY, args);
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

// Text output changes no printable character: a Windows path prints as it is, whatever
// follows its backslashes; a name that would display reordered shows its formatting
// character instead. JSON keeps the texts exact.
TEST_F(PrintTest, BackslashesPrintAsTheyAreAndBidirectionalCharactersAsEscapes) {
    const auto path = Write("paths.json", R"({"format": "ruroviz-snapshot", "version": 1,
        "processes": [{"id": 7, "handle": 4, "modules": [
            {"handle": 1, "fileName": "C:\\x86\\evil\u202egpj.exe"},
            {"handle": 2, "fileName": "C:\\windows\\syswow64\\ucrtbase.dll"},
            {"handle": 3, "fileName": "C:\\u\\\\x1B\\\u2067x"}]}]})");
    const ProgramResult text = RunText({"--snapshot", path.string()});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_THAT(text.out, ::testing::HasSubstr("\n  evil\\u202Egpj.exe\n"));
    EXPECT_THAT(text.out, ::testing::HasSubstr("ExeFile: C:\\x86\\evil\\u202Egpj.exe\n"));
    EXPECT_THAT(text.out, ::testing::HasSubstr("\n      ucrtbase.dll\n"));
    EXPECT_THAT(text.out,
                ::testing::HasSubstr("\n        ExePath: C:\\windows\\syswow64\\ucrtbase.dll\n"));
    EXPECT_THAT(text.out, ::testing::HasSubstr("ExePath: C:\\u\\\\x1B\\\\u2067x\n"));
    EXPECT_EQ(text.out.find("\xE2\x80\xAE"), std::string::npos);

    const ProgramResult json = Run({"--format", "json", "--snapshot", path.string()});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out.find("\xE2\x80\xAE"), std::string::npos) << "escaped, as \\u202E";
    EXPECT_THAT(json.out, ::testing::HasSubstr(R"(C:\\x86\\evil\u202Egpj.exe)"));
    const auto nodes = nlohmann::json::parse(json.out)["nodes"];
    EXPECT_TRUE(std::any_of(nodes.begin(), nodes.end(), [](const auto& node) {
        return node["text"] == "ExePath: C:\\u\\\\x1B\\\xE2\x81\xA7x";
    }));
}

TEST_F(PrintTest, AnUnreadableSnapshotGivesOneMessageAndExitTwo) {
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
        EXPECT_EQ(result.status, 2) << c.name;
        EXPECT_EQ(result.out, "") << c.name;
        // The path as printed: a Windows temporary folder's backslashes stay as they are.
        EXPECT_THAT(result.err, ::testing::StartsWith(
                                    "ruroviz-print: " + ruroviz::EscapeForTerminal(path.string()) +
                                    ": " + c.message))
            << c.name;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    const ProgramResult missing = RunText({"--snapshot", (dir_ / "absent.json").string()});
    EXPECT_EQ(missing.status, 2);
    EXPECT_THAT(missing.err, ::testing::HasSubstr("absent.json"));
}

TEST_F(PrintTest, FindsNodesByTheirTextLikeGrepEachWithItsProcess) {
    const ProgramResult found = RunText({"--snapshot", kDemo, "--find", "notepad.exe"});
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.out,
              "Prozesse@notepad.exe (ProcessID: &H7E)\n"
              "Prozesse@notepad.exe@Eigenschaften@ExeFile: C:\\WINNT\\system32\\notepad.exe "
              "(ProcessID: &H7E)\n"
              "Prozesse@notepad.exe (ProcessID: &H83)\n"
              "Prozesse@notepad.exe@Eigenschaften@ExeFile: C:\\WINNT\\system32\\notepad.exe "
              "(ProcessID: &H83)\n");
    // Nodes outside a process branch name none.
    const ProgramResult drivers = RunText({"--snapshot", kDemo, "--find", "ntoskrnl"});
    EXPECT_EQ(drivers.out,
              "Device Driver@ntoskrnl.exe\n"
              "Device Driver@ntoskrnl.exe@BaseFileName: \\WINNT\\System32\\ntoskrnl.exe\n");

    const ProgramResult none = RunText({"--snapshot", kDemo, "--find", "no such text"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "");
    const ProgramResult noneJson =
        Run({"--snapshot", kDemo, "--find", "no such text", "--format", "json"});
    EXPECT_EQ(noneJson.status, 1);
    EXPECT_EQ(nlohmann::json::parse(noneJson.out)["matches"], nlohmann::json::array());
}

// The document says what the text lines say, and the node as the tree document has it
// (its index there), without a parent that the document would not hold.
TEST_F(PrintTest, FindAsJsonGivesEachMatchItsPathProcessAndNode) {
    const ProgramResult json = Run({"--snapshot", kDemo, "--find=notepad.exe", "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["format"], "ruroviz-find");
    EXPECT_EQ(document["version"], 1);
    EXPECT_EQ(document["messages"], nlohmann::json::array());
    const auto& matches = document["matches"];
    ASSERT_EQ(matches.size(), 4u);
    EXPECT_EQ(matches[0]["path"], "Prozesse@notepad.exe");
    EXPECT_EQ(matches[0]["processId"], 0x7E);
    EXPECT_EQ(matches[0]["processName"], "notepad.exe");
    EXPECT_EQ(matches[0]["node"]["key"], "C9");
    EXPECT_FALSE(matches[0]["node"].contains("parent"));
    EXPECT_EQ(matches[1]["path"],
              "Prozesse@notepad.exe@Eigenschaften@ExeFile: C:\\WINNT\\system32\\notepad.exe");
    EXPECT_EQ(matches[1]["node"]["key"], nullptr);
    EXPECT_EQ(matches[3]["processId"], 0x83);

    const auto tree = nlohmann::json::parse(Run({"--snapshot", kDemo, "--format", "json"}).out);
    for (const auto& match : matches) {
        const auto index = match["node"]["index"].get<std::size_t>();
        auto node = tree["nodes"][index - 1];
        node.erase("parent");
        EXPECT_EQ(match["node"], node);
    }

    const auto drivers = nlohmann::json::parse(
        Run({"--snapshot", kDemo, "--find", "ntoskrnl", "--format", "json"}).out);
    ASSERT_EQ(drivers["matches"].size(), 2u);
    EXPECT_EQ(drivers["matches"][0]["processId"], nullptr);
    EXPECT_EQ(drivers["matches"][0]["processName"], nullptr);
    EXPECT_EQ(drivers["matches"][0]["node"]["key"], "X1");
}

// -i on the command line (which letters fold: TreeFindTest.cpp).
TEST_F(PrintTest, FindIgnoresTheCaseOfAsciiLettersWithI) {
    const auto path = Write("names.json", R"({"format": "ruroviz-snapshot", "version": 1,
        "system": {"pathSeparator": "/"},
        "processes": [{"id": 7, "handle": 4, "modules": [
            {"handle": 1, "fileName": "/opt/\u00c4rger/LibSSL.so"}]}]})");
    const struct {
        std::vector<std::string> args;
        int status;
        std::size_t lines;
    } cases[] = {
        {{"--find", "libssl"}, 1, 0},
        {{"--find", "libssl", "-i"}, 0, 2},  // the process and its ExeFile leaf
        {{"--find", "LIBSSL.SO", "--ignore-case"}, 0, 2},
        {{"-i", "--find", "/OPT/"}, 0, 1},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--snapshot", path.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramResult result = RunText(args);
        EXPECT_EQ(result.status, c.status) << c.args[1];
        EXPECT_EQ(static_cast<std::size_t>(std::count(result.out.begin(), result.out.end(), '\n')),
                  c.lines)
            << c.args[1] << ":\n"
            << result.out;
    }
}

// --pid picks one process's branch by its id, decimal or as the tree writes it.
TEST_F(PrintTest, PidLimitsPrintingAndFindToThatProcess) {
    const ProgramResult branch = RunText({"--snapshot", kDemo, "--pid", "126"});
    ASSERT_EQ(branch.status, 0) << branch.err;
    EXPECT_THAT(branch.out, ::testing::StartsWith("Prozesse\n  notepad.exe\n    Eigenschaften\n"
                                                  "      ProcessID: &H7E\n"));
    EXPECT_EQ(branch.out.find("&H83"), std::string::npos);
    EXPECT_EQ(branch.out.find("Device Driver"), std::string::npos);
    EXPECT_EQ(RunText({"--snapshot", kDemo, "--pid", "&H7E"}).out, branch.out);
    // The branch is the whole tree's lines of it, as they stand there.
    const std::string whole = RunText({"--snapshot", kDemo}).out;
    EXPECT_NE(whole.find(branch.out.substr(std::string("Prozesse\n").size())), std::string::npos);

    const ProgramResult json = Run({"--snapshot", kDemo, "--pid", "&h7e", "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto nodes = nlohmann::json::parse(json.out)["nodes"];
    EXPECT_EQ(nodes[0]["text"], "Prozesse");
    EXPECT_EQ(nodes[1]["text"], "notepad.exe");
    EXPECT_EQ(static_cast<std::size_t>(std::count(branch.out.begin(), branch.out.end(), '\n')),
              nodes.size());
    std::set<std::uint64_t> indexes;
    for (const auto& node : nodes) {
        indexes.insert(node["index"].get<std::uint64_t>());
    }
    for (const auto& node : nodes) {
        EXPECT_TRUE(node["parent"] == 0 || indexes.contains(node["parent"].get<std::uint64_t>()))
            << node;
    }

    const ProgramResult found = RunText({"--snapshot", kDemo, "--find", "notepad", "--pid", "131"});
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.out,
              "Prozesse@notepad.exe (ProcessID: &H83)\n"
              "Prozesse@notepad.exe@Eigenschaften@ExeFile: C:\\WINNT\\system32\\notepad.exe "
              "(ProcessID: &H83)\n");
    EXPECT_EQ(RunText({"--snapshot", kDemo, "--find", "ntoskrnl", "--pid", "131"}).status, 1);

    const ProgramResult absent = RunText({"--snapshot", kDemo, "--pid", "99999"});
    EXPECT_EQ(absent.status, 2);
    EXPECT_EQ(absent.out, "");
    EXPECT_EQ(absent.err,
              "ruroviz-print: --pid 99999 (ProcessID: &H1869F): no such process in the tree\n");
}

TEST_F(PrintTest, ComparesTwoSnapshots) {
    const std::string kHead = R"({"format": "ruroviz-snapshot", "version": 1, "processes": [)";
    const auto older = Write("old.json", kHead + R"({"id": 8, "handle": 4,
        "modules": [{"handle": 4096, "fileName": "C:\\app.exe"}]}]})");
    const auto newer = Write("new.json", kHead + R"({"id": 8, "handle": 4,
        "modules": [{"handle": 4096, "fileName": "C:\\app.exe"},
                    {"handle": 8192, "fileName": "C:\\evil.dll", "info": {"lpBaseOfDll": 8192}}]}]})");
    const ProgramResult text = RunText({"--diff", older.string(), newer.string()});
    EXPECT_EQ(text.status, 1) << text.err;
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
    EXPECT_EQ(missing.status, 2);
    EXPECT_THAT(missing.err, ::testing::HasSubstr("absent"));

    // --pid keeps that process's lines.
    EXPECT_EQ(RunText({"--diff", older.string(), newer.string(), "--pid", "8"}).out, text.out);
    const ProgramResult other = RunText({"--diff", older.string(), newer.string(), "--pid", "9"});
    EXPECT_EQ(other.status, 0);
    EXPECT_EQ(other.out, "");
}

TEST_F(PrintTest, ShowsItsVersion) {
    const ProgramResult version = RunText({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "ruroviz-print " RUROVIZ_VERSION
                           "\n"
                           "Copyright (C) 2026 the Ruroviz developers\n"
                           "Licensed under the MIT licence.\n"
                           "This is free software: you are free to change and redistribute it.\n"
                           "There is NO WARRANTY, to the extent permitted by law.\n");
}

// A usage error says what is wrong in one line, and where to read more in another.
TEST_F(PrintTest, UsageErrorsSayOneLineAndExitTwo) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--bogus"}, "unknown argument '--bogus'"},
        {{"--format", "xml"}, "unknown format 'xml' (expected text or json)"},
        {{"--snapshot"}, "--snapshot needs a value"},
        {{"--format"}, "--format needs a value"},
        {{"--snapshot", "a", "--capture", "b"}, "--snapshot and --capture exclude each other"},
        {{"extra"}, "unknown argument 'extra'"},
        {{"--find"}, "--find needs a value"},
        {{"--find="}, "--find needs a value"},
        {{"--diff"}, "--diff needs OLD [NEW]"},
        {{"--diff=a", "b"}, "--diff takes OLD [NEW] as arguments of their own"},
        {{"--diff", "a", "b", "--snapshot", "c"}, "--diff and --snapshot exclude each other"},
        {{"--diff", "-", "-"}, "--diff: standard input can be only one side"},
        {{"--find", "x", "--capture", "y"}, "--capture and --find exclude each other"},
        {{"--diff", "a", "b", "--find", "x"}, "--diff and --find exclude each other"},
        {{"--diff", "a", "b", "--diff", "c", "d"}, "--diff given twice"},
        {{"--snapshot", "a", "--snapshot", "b"}, "--snapshot given twice"},
        {{"--capture", "a", "--pid", "4"}, "--capture and --pid exclude each other"},
        {{"--pid", "x"}, "--pid: 'x' is no process id (decimal, or &H and hexadecimal digits)"},
        {{"--pid", "&H"}, "--pid: '&H' is no process id (decimal, or &H and hexadecimal digits)"},
        {{"--pid", "-4"}, "--pid: '-4' is no process id (decimal, or &H and hexadecimal digits)"},
        {{"-i"}, "--ignore-case applies to --find only"},
        {{"--help=yes"}, "--help takes no value"},
        {{"--find", "x", "\x1B[2J"}, "unknown argument '\\x1B[2J'"},
        {{"--changes", "structure"}, "--changes applies to --diff only"},
        {{"--diff", "a", "b", "--changes", "modules"},
         "--changes: 'modules' (expected structure or all)"},
        {{"--find", "x", "--", "extra"}, "unknown argument 'extra'"},
        {{"--", "--help"}, "unknown argument '--help'"},
        {{"--find", "--"}, "--find needs a value"},
    };
    for (const auto& c : cases) {
        const ProgramResult result = RunText(c.args);
        EXPECT_EQ(result.status, 2) << c.message;
        EXPECT_EQ(result.out, "") << c.message;
        EXPECT_EQ(result.err, std::string("ruroviz-print: ") + c.message +
                                  "\nTry 'ruroviz-print --help' for more information.\n");
    }
    const ProgramResult help = RunText({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, ::testing::StartsWith("Usage: ruroviz-print"));
    EXPECT_THAT(help.out, ::testing::HasSubstr("Exit status: 0 success"));
}

// "--" ends the options: what follows is a value or NEW however it begins, as GNU tools
// take it.
TEST_F(PrintTest, ADoubleDashEndsTheOptions) {
    const ProgramResult found = RunText({"--snapshot", kDemo, "--find", "--", "-Bit"});
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_THAT(found.out, ::testing::HasSubstr("@Type: 32-Bit (ProcessID: &H"));
    const std::string older = Write("older.json", Contents(kDemo)).string();
    const ProgramResult diff = RunText({"--diff", older, "--", kDemo});
    EXPECT_EQ(diff.status, 0) << diff.err;
    EXPECT_EQ(diff.out, "");
}

// Every mode's answers, and trouble as 2 wherever it arises: a script tells "nothing
// found" and "they differ" from a broken capture.
TEST_F(PrintTest, ExitStatusIsZeroOneOrTwoAsGrepAndDiffGiveIt) {
    const std::string kHead = R"({"format": "ruroviz-snapshot", "version": 1, "processes": )";
    const std::string one = Write("one.json", kHead + R"([{"id": 8, "handle": 4}]})").string();
    const std::string two =
        Write("two.json", kHead + R"([{"id": 8, "handle": 4}, {"id": 12, "handle": 8}]})").string();
    const std::string bad = Write("bad.json", kHead + R"([{"id": "8"}]})").string();
    const std::string absent = (dir_ / "absent.json").string();
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"--snapshot", kDemo}, 0},
        {{"--snapshot", kDemo, "--format", "json"}, 0},
        {{"--snapshot", kDemo, "--pid", "2"}, 0},
        {{"--snapshot", kDemo, "--find", "smss"}, 0},
        {{"--snapshot", kDemo, "--find", "smss", "--format", "json"}, 0},
        {{"--snapshot", kDemo, "--find", "absent text"}, 1},
        {{"--snapshot", kDemo, "--find", "absent text", "--format", "json"}, 1},
        {{"--diff", one, one}, 0},
        {{"--diff", one, two}, 1},
        {{"--diff", one, two, "--format", "json"}, 1},
        {{"--snapshot", bad}, 2},
        {{"--snapshot", absent}, 2},
        {{"--snapshot", bad, "--find", "x"}, 2},
        {{"--snapshot", absent, "--find", "x"}, 2},
        {{"--diff", bad, one}, 2},
        {{"--diff", one, bad}, 2},
        {{"--diff", absent, one}, 2},
        {{"--snapshot", kDemo, "--pid", "3"}, 2},
        {{"--bogus"}, 2},
        {{"--help"}, 0},
        {{"--version"}, 0},
    };
    for (const auto& c : cases) {
        const ProgramResult result = RunText(c.args);
        std::string command;
        for (const auto& arg : c.args) {
            command += arg + " ";
        }
        EXPECT_EQ(result.status, c.status) << command << "\n" << result.err;
        EXPECT_EQ(result.err.empty(), c.status != 2) << command << "\n" << result.err;
    }
}

// A capture replaces the file at its name only when it is complete, and leaves a folder
// there alone; either way no new file stays behind.
TEST_F(PrintTest, ACaptureReplacesARegularFileAndRefusesAFolder) {
    const auto target = Write("snap.json", "an older capture");
    const ProgramResult captured = RunText({"--capture", target.string()});
    ASSERT_EQ(captured.status, 0) << captured.err;
    EXPECT_EQ(RunText({"--snapshot", target.string()}).status, 0);
    EXPECT_NE(Contents(target.string()), "an older capture");

    const fs::path folder = dir_ / "folder.json";
    fs::create_directory(folder);
    const ProgramResult refused = RunText({"--capture", folder.string()});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "ruroviz-print: " + ruroviz::EscapeForTerminal(folder.string()) +
                               ": not a regular file; not overwritten\n");
    EXPECT_TRUE(fs::is_directory(folder));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"folder.json", "snap.json"}));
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
    for (auto at = text.out.find(ruroviz::test::kTextLineEnd); at != std::string::npos;
         at = text.out.find(ruroviz::test::kTextLineEnd, at + 1)) {
        ++lineEnds;
    }
    EXPECT_GT(lines, 100);
    EXPECT_EQ(static_cast<std::size_t>(lines), lineEnds);
}

}  // namespace
