#include "host/CommandSource.h"

#include <optional>
#include <string_view>
#include <utility>

#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotServices.h"

namespace ruroviz {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string WithReason(std::string text, const std::string& errors) {
    const std::string reason = LastLineOf(errors);
    return reason.empty() ? text : text + ": " + reason;
}

// The program's standard output as the snapshot reader's source.
class ProgramOutput final : public snapshot::ByteSource {
  public:
    explicit ProgramOutput(ChildProcess& child) : child_(child) {}
    std::size_t Read(char* buffer, std::size_t size) override {
        return child_.ReadOutput(buffer, size);
    }

  private:
    ChildProcess& child_;
};

// The options of ssh(1) (OpenSSH's synopsis) that take an argument, as the next word or
// the rest of their own.
constexpr std::string_view kSshOptionsWithArgument = "BbcDEeFIiJLlmOoPpQRSWw";

bool IsSsh(const Command& command) {
    const std::string name = ProgramName(command);
    return name == "ssh" || name == "ssh.exe";
}

// The host of ssh's destination, "[user@]host" or "ssh://[user@]host[:port]".
std::string HostOfDestination(std::string destination) {
    constexpr std::string_view kScheme = "ssh://";
    const bool url = destination.starts_with(kScheme);
    if (url) {
        destination.erase(0, kScheme.size());
    }
    if (const auto at = destination.rfind('@'); at != std::string::npos) {
        destination.erase(0, at + 1);
    }
    if (url) {
        if (const auto colon = destination.rfind(':');
            colon != std::string::npos && destination.find(']') == std::string::npos) {
            destination.erase(colon);
        }
    }
    return destination;
}

// Where ssh's destination stands among its arguments; nullopt where none does.
std::optional<std::size_t> SshDestinationAt(const std::vector<std::string>& arguments) {
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string& word = arguments[at];
        if (word == "--") {
            return at + 1 < arguments.size() ? std::optional(at + 1) : std::nullopt;
        }
        if (word.size() < 2 || word[0] != '-') {
            return at;
        }
        for (std::size_t letter = 1; letter < word.size(); ++letter) {
            if (kSshOptionsWithArgument.find(word[letter]) != std::string_view::npos) {
                at += letter + 1 == word.size() ? 1 : 0;  // the next word is its argument
                break;
            }
        }
    }
    return std::nullopt;
}

std::string FirstWordsName(const std::string& words) {
    std::size_t first = 0;
    while (first < words.size() && IsBlank(words[first])) {
        ++first;
    }
    std::size_t last = first;
    while (last < words.size() && !IsBlank(words[last])) {
        ++last;
    }
    return ProgramName({words.substr(first, last - first), {}});
}

class CommandSource final : public WindowSource {
  public:
    CommandSource(Command command, PostToWindow post, std::string name)
        : command_(std::move(command)),
          post_(std::move(post)),
          name_(name.empty() ? CommandTitle(command_) : std::move(name)) {}

    std::string Name() const override { return name_; }

    void Read(SourceDone done) override {
        if (run_) {
            return;  // one reading at a time; the one under way answers
        }
        auto run = std::make_unique<Run>();
        try {
            run->child = ChildProcess::Start(command_);
        } catch (const ChildStartError& error) {
            done({nullptr, error.what()});
            return;
        }
        ChildProcess& child = *run->child;
        run->reading = std::make_unique<BackgroundReading>(
            post_, [command = command_, &child] { return ReadProgramSnapshot(command, child); },
            [this, done = std::move(done)](SourceReading reading) {
                run_.reset();
                done(std::move(reading));
            });
        // The answer is posted to the window's loop, so it comes after this.
        run_ = std::move(run);
    }

    void Stop() override { run_.reset(); }

  private:
    // The reading under way: the program, killed first when it goes, then the thread that
    // reads it, waited for.
    struct Run {
        std::unique_ptr<ChildProcess> child;
        std::unique_ptr<BackgroundReading> reading;
        ~Run() {
            if (child) {
                child->Kill();
            }
            reading.reset();
        }
    };

    Command command_;
    PostToWindow post_;
    std::string name_;
    std::unique_ptr<Run> run_;
};

}  // namespace

std::string LastLineOf(const std::string& errors) {
    std::size_t end = errors.size();
    while (end > 0) {
        const auto newline = errors.rfind('\n', end - 1);
        std::size_t first = newline == std::string::npos ? 0 : newline + 1;
        std::size_t last = end;
        while (first < last && IsBlank(errors[first])) {
            ++first;
        }
        while (last > first && IsBlank(errors[last - 1])) {
            --last;
        }
        if (first < last) {
            return errors.substr(first, last - first);
        }
        end = newline == std::string::npos ? 0 : newline;
    }
    return {};
}

std::string CommandTitle(const Command& command) {
    if (!IsSsh(command)) {
        return ProgramName(command);
    }
    const auto at = SshDestinationAt(command.arguments);
    if (!at) {
        return ProgramName(command);
    }
    const std::string host = HostOfDestination(command.arguments[*at]);
    const std::string program = *at + 1 < command.arguments.size()
                                    ? FirstWordsName(command.arguments[*at + 1])
                                    : ProgramName(command);
    return (program.empty() ? ProgramName(command) : program) + " auf " + host;
}

SourceReading ReadProgramSnapshot(const Command& command, ChildProcess& child) {
    const std::string name = ProgramName(command);
    ProgramOutput output(child);
    snapshot::LimitedSource limited(output, kStreamedSnapshotBytes);
    SourceReading reading = ReadStreamedSnapshot(limited, "the output of " + name);
    // A reading that stopped before the output's end ends the program: it would write on
    // for nothing, or for ever.
    const bool stopped = !reading.failure.empty() && !limited.Ended();
    if (stopped) {
        child.Kill();
    }
    const ChildOutcome outcome = child.Wait();
    if (stopped) {
        return reading;
    }
    if (!outcome.exited) {
        return {nullptr, WithReason(name + " was ended by signal " + std::to_string(outcome.status),
                                    outcome.errors)};
    }
    if (outcome.status != 0) {
        return {nullptr,
                WithReason(name + " ended with exit status " + std::to_string(outcome.status),
                           outcome.errors)};
    }
    return reading;
}

std::unique_ptr<WindowSource> MakeCommandSource(Command command, PostToWindow post,
                                                std::string name) {
    return std::make_unique<CommandSource>(std::move(command), std::move(post), std::move(name));
}

}  // namespace ruroviz
