#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/WindowOptions.h"

namespace ruroviz {
namespace {

using Strings = std::vector<std::string>;

TEST(WindowOptions, ReadsTheSourceAndTheActions) {
    struct Case {
        Strings arguments;
        WindowAction action;
        WindowSourceKind source;
        std::string path;
        Strings command;  // the program, then its arguments
    };
    using A = WindowAction;
    using K = WindowSourceKind;
    const Case cases[] = {
        {{}, A::Window, K::Live, "", {""}},
        {{"snap.json"}, A::Window, K::Snapshot, "snap.json", {""}},
        {{"--snapshot", "snap.json"}, A::Window, K::Snapshot, "snap.json", {""}},
        {{"--snapshot", "--all"}, A::Window, K::Snapshot, "--all", {""}},  // FILE may be anything
        {{"-"}, A::Window, K::Snapshot, "-", {""}},                        // standard input
        {{"--", "-x.json"}, A::Window, K::Snapshot, "-x.json", {""}},
        {{"--all"}, A::Window, K::AllProcesses, "", {""}},
        {{"--help"}, A::Help, K::Live, "", {""}},
        {{"-h"}, A::Help, K::Live, "", {""}},
        {{"--version"}, A::Version, K::Live, "", {""}},
        // Everything after the program is the program's, options and all.
        {{"--command", "ssh", "host", "ruroviz-print", "--capture", "-"},
         A::Window,
         K::Command,
         "",
         {"ssh", "host", "ruroviz-print", "--capture", "-"}},
        {{"--command", "printer", "--help"}, A::Window, K::Command, "", {"printer", "--help"}},
        {{"--command", "a b", "c d"}, A::Window, K::Command, "", {"a b", "c d"}},
        // A URL where a FILE could stand; --snapshot's FILE stays a file.
        {{"https://host:9000/capture"}, A::Window, K::Url, "", {""}},
        {{"HTTP://host/capture"}, A::Window, K::Url, "", {""}},
        {{"--snapshot", "http://host/x"}, A::Window, K::Snapshot, "http://host/x", {""}},
        {{"httpx.json"}, A::Window, K::Snapshot, "httpx.json", {""}},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& argument : c.arguments) {
            shown += "[" + argument + "]";
        }
        const auto options = ParseWindowOptions(c.arguments);
        EXPECT_EQ(options.action, c.action) << shown;
        EXPECT_EQ(options.source, c.source) << shown;
        EXPECT_EQ(options.path, c.path) << shown;
        Strings command{options.command.program};
        command.insert(command.end(), options.command.arguments.begin(),
                       options.command.arguments.end());
        EXPECT_EQ(command, c.command) << shown;
    }
}

TEST(WindowOptions, AUrlWithItsCertificates) {
    const auto options = ParseWindowOptions({"--cacert", "my ca.pem", "https://h:1/capture"});
    EXPECT_EQ(options.source, WindowSourceKind::Url);
    EXPECT_EQ(options.url, "https://h:1/capture");
    EXPECT_EQ(options.caCertificates, "my ca.pem");
    EXPECT_EQ(ParseWindowOptions({"http://h/capture", "--cacert", "ca.pem"}).caCertificates,
              "ca.pem");
}

TEST(WindowOptions, RefusesWhatItCannotUseNamingIt) {
    struct Case {
        Strings arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"-x"}, "unknown option '-x'"},
        {{"--bogus", "--help"}, "unknown option '--bogus'"},
        {{"--snapshot"}, "--snapshot needs a FILE"},
        {{"--command"}, "--command needs a PROGRAM"},
        {{"--command", ""}, "--command needs a PROGRAM"},
        {{"a.json", "b.json"},
         "only one of FILE, URL, --snapshot, --command and --all may be given"},
        {{"--all", "a.json"},
         "only one of FILE, URL, --snapshot, --command and --all may be given"},
        {{"https://a/capture", "b.json"},
         "only one of FILE, URL, --snapshot, --command and --all may be given"},
        {{"--cacert"}, "--cacert needs a FILE"},
        {{"--cacert", "ca.pem", "snap.json"}, "--cacert needs a URL (https://HOST:PORT/capture)"},
        {{"--cacert", "ca.pem"}, "--cacert needs a URL (https://HOST:PORT/capture)"},
        {{"a.json", "--command", "ssh"},
         "only one of FILE, URL, --snapshot, --command and --all may be given"},
    };
    for (const auto& c : cases) {
        try {
            ParseWindowOptions(c.arguments);
            ADD_FAILURE() << c.message;
        } catch (const WindowUsageError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST(WindowOptions, AllProcessesRunsTheCaptureProgramAloneThroughPkexec) {
    const auto command = AllProcessesCommand("/usr/libexec/ruroviz/ruroviz-capture");
    EXPECT_EQ(command.program, "pkexec");
    EXPECT_EQ(command.arguments, (Strings{"/usr/libexec/ruroviz/ruroviz-capture"}));
}

TEST(WindowOptions, VersionTextAsGnuToolsWriteIt) {
    EXPECT_EQ(WindowVersionText("0.1.0"),
              "ruroviz 0.1.0\n"
              "Copyright (C) 2026 the Ruroviz developers\n"
              "Licensed under the MIT licence.\n"
              "This is free software: you are free to change and redistribute it.\n"
              "There is NO WARRANTY, to the extent permitted by law.\n");
}

TEST(Command, ProgramNameIsTheFileNameWithoutItsFolder) {
    const std::pair<std::string, std::string> cases[] = {
        {"ssh", "ssh"},
        {"/usr/bin/ssh", "ssh"},
        {"C:\\Tools\\ssh.exe", "ssh.exe"},
        {"./bin/", ""},
    };
    for (const auto& [program, name] : cases) {
        EXPECT_EQ(ProgramName({program, {}}), name) << program;
    }
}

// Each argument as the C runtime's parser reads it back (CommandLineToArgvW's rules).
TEST(Command, WindowsCommandLineQuotesWhatTheParserWouldSplitOrEat) {
    const std::pair<Strings, std::string> cases[] = {
        {{"ssh", "host"}, R"("ssh" host)"},
        {{R"(C:\Program Files\p.exe)", "a"}, R"("C:\Program Files\p.exe" a)"},
        {{"p", ""}, R"("p" "")"},
        {{"p", "two words"}, R"("p" "two words")"},
        {{"p", "tab\there"}, "\"p\" \"tab\there\""},
        {{"p", R"(say "hi")"}, R"("p" "say \"hi\"")"},
        {{"p", R"(C:\dir\)"}, R"("p" C:\dir\)"},           // no quotes: backslashes as they are
        {{"p", R"(C:\my dir\)"}, R"("p" "C:\my dir\\")"},  // doubled before the closing quote
        {{"p", R"(a\"b)"}, R"("p" "a\\\"b")"},             // before a quote: doubled, and one more
        {{"p", R"(a\\b c)"}, R"("p" "a\\b c")"},           // not before a quote: as they are
    };
    for (const auto& [parts, line] : cases) {
        EXPECT_EQ(WindowsCommandLine({parts[0], Strings(parts.begin() + 1, parts.end())}), line)
            << parts.back();
    }
}

}  // namespace
}  // namespace ruroviz
