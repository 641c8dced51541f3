// ruroviz-capture, what the window's --all runs as root through pkexec: any command line
// but the empty one is refused before anything is read or written, whatever file it names;
// the empty one writes the capture the printer writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"

namespace {

namespace fs = std::filesystem;
using ruroviz::test::RunProgram;

const std::string kCapture = RUROVIZ_CAPTURE_BINARY;
const std::string kPrinter = RUROVIZ_PRINT_BINARY;

class CaptureProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("ruroviz-capture-program-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        secret_ = dir_ / "secret";
        std::ofstream(secret_) << kMarker << '\n';
        fs::permissions(secret_, fs::perms::owner_read | fs::perms::owner_write);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    static constexpr const char* kMarker = "ruroviz-capture-test-secret-5f1c";
    fs::path dir_;
    fs::path secret_;
};

TEST_F(CaptureProgramTest, RefusesEveryCommandLineButTheEmptyOne) {
    const std::string target = (dir_ / "target.json").string();
    const std::string secret = secret_.string();
    const std::vector<std::vector<std::string>> lines = {
        {"--capture", target},
        {"--format", "json", "--capture", target},
        {target},
        {"--snapshot", secret},
        {"--diff", secret},
        {secret},
        {"--snapshot", "/etc/shadow"},
        {"--diff", "/etc/shadow"},
        {"-"},
        {"--capture", "-"},
        {"--help"},
        {""},
    };
    for (const auto& line : lines) {
        const auto result = RunProgram(kCapture, line);
        const std::string shown = line.front();
        EXPECT_EQ(result.status, 2) << shown;
        EXPECT_EQ(result.out, "") << shown;
        EXPECT_NE(result.err.find("Usage: ruroviz-capture"), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find(kMarker), std::string::npos) << shown;
        EXPECT_EQ(result.err.find(secret), std::string::npos) << "echoes what it was given";
        EXPECT_EQ(Entries(), std::vector<std::string>{"secret"}) << shown;
    }
}

TEST_F(CaptureProgramTest, WritesTheCaptureThePrinterReads) {
    const auto result = RunProgram(kCapture, {});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto document = nlohmann::json::parse(result.out);
    EXPECT_EQ(document.at("format"), "ruroviz-snapshot");
    EXPECT_FALSE(document.at("processes").empty());
    // The printer's own capture has the same members.
    const auto printed = nlohmann::json::parse(RunProgram(kPrinter, {"--capture", "-"}).out);
    for (const auto& [member, value] : printed.items()) {
        EXPECT_TRUE(document.contains(member)) << member;
    }

    const fs::path saved = dir_ / "capture.json";
    std::ofstream(saved, std::ios::binary) << result.out;
    const auto replayed = RunProgram(kPrinter, {"--snapshot", saved.string()});
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(replayed.out.substr(0, replayed.out.find('\n')), "Prozesse");
}

TEST_F(CaptureProgramTest, StandardOutputTroubleIsSaid) {
    const auto full = RunProgram("/bin/sh", {"-c", "exec \"$0\" >/dev/full", kCapture});
    EXPECT_EQ(full.status, 2);
    EXPECT_NE(full.err.find("ruroviz-capture: standard output: cannot write: "), std::string::npos)
        << full.err;
    // Closed, it is /dev/null: nothing the program opens takes its place.
    const auto closed = RunProgram("/bin/sh", {"-c", "exec \"$0\" >&-", kCapture});
    EXPECT_EQ(closed.status, 0) << closed.err;
}

}  // namespace
