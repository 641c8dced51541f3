#include "host/CommandSource.h"

#include <thread>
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

// The reading under way: the program and the thread that waits for it. Shared with the
// task posted to the window, which finds it gone where the source went first.
struct Run {
    std::unique_ptr<ChildProcess> child;
    std::thread waiter;
    SourceDone done;

    ~Run() {
        if (child) {
            child->Kill();
        }
        if (waiter.joinable()) {
            waiter.join();
        }
    }
};

class CommandSource final : public WindowSource {
  public:
    CommandSource(Command command, PostToWindow post)
        : command_(std::move(command)), post_(std::move(post)) {}

    std::string Name() const override { return ProgramName(command_); }

    void Read(SourceDone done) override {
        if (run_) {
            return;  // one reading at a time; the one under way answers
        }
        auto run = std::make_shared<Run>();
        try {
            run->child = ChildProcess::Start(command_);
        } catch (const ChildStartError& error) {
            done({nullptr, error.what()});
            return;
        }
        run->done = std::move(done);
        const std::weak_ptr<Run> weak = run;
        ChildProcess* child = run->child.get();
        run->waiter = std::thread([this, weak, child, post = post_] {
            auto outcome = std::make_shared<ChildOutcome>(child->Wait());
            post([this, weak, outcome] {
                if (const auto run = weak.lock()) {
                    Finish(run, *outcome);
                }
            });
        });
        // The end is posted to the window's loop, so it comes after this.
        run_ = run;
    }

    void Stop() override { run_.reset(); }

  private:
    // On the window's thread. Only the reading still under way is answered.
    void Finish(const std::shared_ptr<Run>& run, const ChildOutcome& outcome) {
        if (run != run_) {
            return;
        }
        run_.reset();
        run->waiter.join();
        run->child.reset();
        const SourceDone done = std::move(run->done);
        done(ReadingOfOutcome(command_, outcome));
    }

    Command command_;
    PostToWindow post_;
    std::shared_ptr<Run> run_;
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

SourceReading ReadingOfOutcome(const Command& command, const ChildOutcome& outcome) {
    const std::string name = ProgramName(command);
    if (!outcome.exited) {
        return {nullptr, WithReason(name + " was ended by signal " + std::to_string(outcome.status),
                                    outcome.errors)};
    }
    if (outcome.status != 0) {
        return {nullptr,
                WithReason(name + " ended with exit status " + std::to_string(outcome.status),
                           outcome.errors)};
    }
    try {
        return {std::make_shared<snapshot::SnapshotServices>(
                    snapshot::ParseSnapshot(outcome.output, "the output of " + name)),
                {}};
    } catch (const snapshot::SnapshotError& error) {
        return {nullptr, error.what()};
    }
}

std::unique_ptr<WindowSource> MakeCommandSource(Command command, PostToWindow post) {
    return std::make_unique<CommandSource>(std::move(command), std::move(post));
}

}  // namespace ruroviz
