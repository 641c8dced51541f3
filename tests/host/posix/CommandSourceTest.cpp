// Form1 over a program's snapshot, with real programs: one that writes a snapshot, one that
// fails, one that writes garbage, one that cannot be started and one that hangs. The
// window's event loop is the test's queue.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "host/ChildProcess.h"
#include "host/CommandSource.h"
#include "host/Form1.h"
#include "tests/host/WindowQueue.h"
#include "tests/support/Recorders.h"
#include "tests/support/posix/OpenDescriptors.h"

namespace ruroviz {
namespace {

using test::RecordingToolkit;
using test::WindowQueue;

const std::string kDemo = RUROVIZ_SOURCE_DIR "/data/demo-snapshot.json";

struct CommandWindow {
    explicit CommandWindow(Command command)
        : form(toolkit, MakeCommandSource(std::move(command), queue.Poster())) {}
    std::uint32_t Roots() const { return form.Zevudar1.Tree().ChildCount(0); }
    std::uint32_t Processes() const {
        const auto& tree = form.Zevudar1.Tree();
        return tree.ChildCount(tree.FirstChildIndex(0));
    }
    WindowQueue queue;
    RecordingToolkit toolkit;
    Form1 form;
};

TEST(CommandSource, BuildsFromTheSnapshotTheProgramWritesAndRunsItAgainOnRefresh) {
    CommandWindow window({"cat", {kDemo}});
    EXPECT_EQ(window.form.Title(), "Ruroviz - cat");
    window.form.Load();
    // The program runs; the window waits under the hourglass, its loop turning.
    EXPECT_TRUE(window.form.Reading());
    EXPECT_EQ(window.toolkit.pointers, std::vector<int>{kPointerHourglass});
    EXPECT_EQ(window.Processes(), 0u);
    window.form.btnCommand_Click(0);  // ignored while the program runs
    ASSERT_TRUE(window.queue.RunOne());
    EXPECT_FALSE(window.form.Reading());
    EXPECT_GT(window.Processes(), 5u);
    EXPECT_TRUE(window.toolkit.boxes.empty());
    EXPECT_EQ(window.toolkit.pointers, (std::vector<int>{kPointerHourglass, kPointerDefault}));

    window.form.btnCommand_Click(0);
    EXPECT_TRUE(window.form.Reading());
    ASSERT_TRUE(window.queue.RunOne());
    EXPECT_GT(window.Processes(), 5u);
    EXPECT_FALSE(window.queue.RunOne(std::chrono::milliseconds(50)));  // one answer a run
}

TEST(CommandSource, AFailureIsShownNamingTheProgramAndTheTreeKeepsItsTwoRoots) {
    struct Case {
        Command command;
        std::string message;
    };
    const Case cases[] = {
        {{"sh",
          {"-c",
           "echo first line >&2; echo 'ssh: Could not resolve hostname x' >&2; "
           "printf '  \\n' >&2; exit 255"}},
         "sh ended with exit status 255: ssh: Could not resolve hostname x"},
        {{"false", {}}, "false ended with exit status 1"},
        {{"echo", {"garbage"}}, "the output of echo: "},
        {{"true", {}}, "the output of true: "},  // no output at all
        {{"sh", {"-c", "kill -TERM $$"}}, "sh was ended by signal 15"},
        {{"ruroviz-no-such-program", {}}, "run ruroviz-no-such-program: No such file or directory"},
    };
    for (const auto& c : cases) {
        CommandWindow window(c.command);
        window.form.Load();
        if (window.form.Reading()) {
            ASSERT_TRUE(window.queue.RunOne()) << c.message;
        }
        EXPECT_FALSE(window.form.Reading());
        EXPECT_EQ(window.Roots(), 2u);
        EXPECT_EQ(window.Processes(), 0u);
        ASSERT_EQ(window.toolkit.boxes.size(), 1u) << c.message;
        const auto& box = window.toolkit.boxes[0];
        EXPECT_EQ(box.title, "Ruroviz");
        EXPECT_EQ(box.icon, MessageIcon::Critical);
        if (c.message.ends_with(": ")) {
            EXPECT_EQ(box.text.rfind(c.message, 0), 0u) << box.text;
            EXPECT_GT(box.text.size(), c.message.size());
        } else {
            EXPECT_EQ(box.text, c.message);
        }
        EXPECT_EQ(window.toolkit.pointers, (std::vector<int>{kPointerHourglass, kPointerDefault}));
    }
}

TEST(CommandSource, AnOutputThatIsNoSnapshotOrTooLargeEndsTheReadingAndTheProgram) {
    const std::string head =
        R"(printf '{"format": "ruroviz-snapshot", "version": 1, "processes": [{"id": 1}'; )";
    struct Case {
        Command command;
        std::string message;  // ending in ": ": the start of the message
    };
    const Case cases[] = {
        // Valid as far as it goes, and endless: stopped at the limit.
        {{"sh", {"-c", head + R"(exec yes ',{"id": 2}')"}},
         "the output of sh: cannot read: larger than " + std::to_string(kStreamedSnapshotBytes) +
             " bytes"},
        // No snapshot from its first byte on: stopped there.
        {{"sh", {"-c", "exec cat /dev/zero"}},
         "the output of sh: invalid JSON at line 1, column 1: "},
        // Wrong, then silent for ten minutes: killed, not waited for.
        {{"sh", {"-c", R"(echo '{"format": 7}'; exec sleep 600)"}},
         "the output of sh: format: expected \"ruroviz-snapshot\""},
    };
    for (const auto& c : cases) {
        const auto started = std::chrono::steady_clock::now();
        CommandWindow window(c.command);
        window.form.Load();
        // Well before the ten minutes (the limit's 32 MiB take seconds in a sanitizer build).
        ASSERT_TRUE(window.queue.RunOne(std::chrono::seconds(300))) << c.message;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(300));
        EXPECT_FALSE(window.form.Reading());
        EXPECT_EQ(window.Roots(), 2u);
        EXPECT_EQ(window.Processes(), 0u);
        ASSERT_EQ(window.toolkit.boxes.size(), 1u) << c.message;
        const std::string& text = window.toolkit.boxes[0].text;
        if (c.message.ends_with(": ")) {
            EXPECT_EQ(text.rfind(c.message, 0), 0u) << text;
        } else {
            EXPECT_EQ(text, c.message);
        }
        // The window answers again: a refresh runs the program anew.
        window.form.btnCommand_Click(0);
        EXPECT_TRUE(window.form.Reading());
    }
}

TEST(CommandSource, TheTitleNamesTheProgramAndForSshTheProgramAndItsHost) {
    const std::pair<Command, std::string> cases[] = {
        {{"cat", {"x.json"}}, "cat"},
        {{"/usr/bin/ruroviz-print", {"--capture", "-"}}, "ruroviz-print"},
        {{"ssh", {"build01", "ruroviz-print", "--capture", "-"}}, "ruroviz-print auf build01"},
        {{"ssh",
          {"-p", "2222", "-o", "BatchMode=yes", "root@build01", "ruroviz-print --capture -"}},
         "ruroviz-print auf build01"},
        {{"/usr/bin/ssh", {"-4Cp2222", "-l", "me", "ssh://me@db.example:2222", "/opt/bin/cap"}},
         "cap auf db.example"},
        {{"ssh", {"-v", "--", "host", "sudo", "ruroviz-print"}}, "sudo auf host"},
        {{"ssh", {"host"}}, "ssh auf host"},
        {{"ssh", {"-p"}}, "ssh"},  // no destination
    };
    for (const auto& [command, title] : cases) {
        EXPECT_EQ(CommandTitle(command), title) << title;
    }
    EXPECT_EQ(MakeCommandSource({"pkexec", {"/usr/libexec/x"}}, nullptr, "Alle Prozesse")->Name(),
              "Alle Prozesse");
}

TEST(CommandSource, AHangingProgramIsKilledWhenTheWindowGoes) {
    const auto started = std::chrono::steady_clock::now();
    {
        CommandWindow window({"sleep", {"600"}});
        window.form.Load();
        EXPECT_TRUE(window.form.Reading());
        EXPECT_FALSE(window.queue.RunOne(std::chrono::milliseconds(100)));
        // The window still answers: "Informationen" shows its box meanwhile.
        window.form.btnCommand_Click(2);
        EXPECT_EQ(window.toolkit.boxes.size(), 1u);
        window.form.btnCommand_Click(5);
        EXPECT_EQ(window.toolkit.ends, 1);
    }
    // Gone with the window, not after its ten minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
}

// All that the child writes to its standard output, read as the window reads it.
std::string OutputOf(ChildProcess& child) {
    std::string output;
    char buffer[4096];
    while (const auto count = child.ReadOutput(buffer, sizeof buffer)) {
        output.append(buffer, count);
    }
    return output;
}

TEST(ChildProcess, StreamsTheOutputKeepsTheEndOfTheErrorsAndAKillEndsTheWaitAtOnce) {
    // More than a pipe holds, on both streams at once: neither may block the other, and of
    // standard error only its end is kept.
    auto child = ChildProcess::Start(
        {"sh",
         {"-c",
          "head -c 300000 /dev/zero; head -c 200000 /dev/zero >&2; echo last >&2; echo end"}});
    EXPECT_EQ(OutputOf(*child).size(), 300004u);
    const auto outcome = child->Wait();
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.errors.size(), kErrorTailBytes);
    EXPECT_TRUE(outcome.errors.ends_with(std::string(1, '\0') + "last\n"));

    // A program still writing when the reading stops gets a broken pipe.
    auto endless = ChildProcess::Start({"sh", {"-c", "exec cat /dev/zero"}});
    char some[100];
    EXPECT_GT(endless->ReadOutput(some, sizeof some), 0u);
    const auto broken = endless->Wait();
    EXPECT_TRUE(!broken.exited && broken.status == SIGPIPE) << broken.status;

    // A shell's own child keeps the pipes open after the shell is killed: the wait returns
    // all the same, at once.
    const auto started = std::chrono::steady_clock::now();
    auto hanging = ChildProcess::Start({"sh", {"-c", "sleep 3; echo never"}});
    hanging->Kill();
    EXPECT_EQ(OutputOf(*hanging), "");
    const auto killed = hanging->Wait();
    EXPECT_FALSE(killed.exited);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    hanging->Kill();  // again, after the end: nothing
}

TEST(ChildProcess, LeavesNoDescriptorOpenWhetherItEndsIsKilledOrCannotStart) {
    const std::size_t descriptors = test::OpenDescriptorCount();
    EXPECT_THROW(ChildProcess::Start({"ruroviz-no-such-program", {}}), ChildStartError);
    EXPECT_EQ(test::OpenDescriptorCount(), descriptors) << "after a failed start";
    ChildProcess::Start({"true", {}})->Wait();
    EXPECT_EQ(test::OpenDescriptorCount(), descriptors) << "after an end";
    {
        auto killed = ChildProcess::Start({"sleep", {"600"}});
        killed->Kill();
        killed->Wait();
    }
    EXPECT_EQ(test::OpenDescriptorCount(), descriptors) << "after a kill";
}

TEST(CommandSource, LastLineOfStandardError) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"one\n", "one"},
        {"one\ntwo", "two"},
        {"one\r\ntwo\r\n\r\n", "two"},
        {"  indented  \n \t\n", "indented"},
        {"\n\n\n", ""},
    };
    for (const auto& [errors, last] : cases) {
        EXPECT_EQ(LastLineOf(errors), last) << errors;
    }
}

}  // namespace
}  // namespace ruroviz
