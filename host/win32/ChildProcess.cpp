// The Windows child: CreateProcessW with the quoted command line (the program looked up as
// CreateProcessW looks it up: the program's folder, the current one, the system's, PATH),
// standard input from NUL, standard output and error into two anonymous pipes, no console
// window. The program runs in a job object of its own, so that a kill ends what it started
// too, and closing the job ends them all (JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE).

#include "host/ChildProcess.h"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>

#include "sysinfo/win32/AnsiText.h"
#include "sysinfo/win32/UniqueHandle.h"
#include "sysinfo/win32/Win32Errors.h"

namespace ruroviz {

namespace {

using win32::UniqueHandle;

[[noreturn]] void FailStarting(const Command& command, const char* operation) {
    CallFailure failure;
    failure.kind = CallFailure::Kind::WindowsError;
    failure.operation = operation;
    failure.subject = ProgramName(command);
    failure.code = ::GetLastError();
    throw ChildStartError(win32::DescribeFailure(failure));
}

struct Pipe {
    UniqueHandle read;
    UniqueHandle write;  // inherited by the child
};

Pipe MakePipe(const Command& command) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!::CreatePipe(&read, &write, &inherit, 0)) {
        FailStarting(command, "run");
    }
    Pipe pipe{UniqueHandle(read), UniqueHandle(write)};
    ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    return pipe;
}

class Win32Child final : public ChildProcess {
  public:
    Win32Child(UniqueHandle process, UniqueHandle job, UniqueHandle output, UniqueHandle errors)
        : process_(std::move(process)),
          job_(std::move(job)),
          output_(std::move(output)),
          errors_(std::move(errors)),
          errorReader_([this] { ReadErrors(); }) {}
    ~Win32Child() override {
        Kill();
        if (errorReader_.joinable()) {
            errorReader_.join();
        }
    }

    std::size_t ReadOutput(char* buffer, std::size_t size) override {
        if (output_.Get() == nullptr) {
            return 0;
        }
        DWORD count = 0;
        const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
        if (!::ReadFile(output_.Get(), buffer, asked, &count, nullptr) || count == 0) {
            output_.Reset(nullptr);  // its end, or a kill closed the writer's side
            return 0;
        }
        return count;
    }

    ChildOutcome Wait() override {
        output_.Reset(nullptr);
        errorReader_.join();
        ::WaitForSingleObject(process_.Get(), INFINITE);
        DWORD status = 0;
        ::GetExitCodeProcess(process_.Get(), &status);
        ChildOutcome outcome;
        outcome.errors = std::move(errorTail_);
        const std::lock_guard<std::mutex> lock(mutex_);
        outcome.exited = !killed_;
        outcome.status = static_cast<int>(status);
        ended_ = true;
        return outcome;
    }

    void Kill() override {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (ended_ || killed_) {
            return;
        }
        killed_ = true;
        ::TerminateJobObject(job_.Get(), 1);
    }

  private:
    // On a thread of its own from the start, so that a program writing much to standard
    // error never stalls while standard output is read; to the end (the last writer gone).
    void ReadErrors() {
        char buffer[4096];
        DWORD count = 0;
        while (::ReadFile(errors_.Get(), buffer, sizeof buffer, &count, nullptr) && count > 0) {
            KeepErrorTail(errorTail_, {buffer, count});
        }
    }

    UniqueHandle process_;
    UniqueHandle job_;
    UniqueHandle output_;
    UniqueHandle errors_;
    std::string errorTail_;  // the error reader's until it is joined
    std::mutex mutex_;
    bool ended_ = false;
    bool killed_ = false;
    std::thread errorReader_;  // last: started once the rest is made
};

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::Start(const Command& command) {
    Pipe output = MakePipe(command);
    Pipe errors = MakePipe(command);
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    UniqueHandle input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inherit, OPEN_EXISTING, 0, nullptr));
    if (!input) {
        FailStarting(command, "run");
    }
    UniqueHandle job(::CreateJobObjectW(nullptr, nullptr));
    if (!job) {
        FailStarting(command, "run");
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ::SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.Get();
    startup.hStdOutput = output.write.Get();
    startup.hStdError = errors.write.Get();
    std::wstring line = win32::WideOf(WindowsCommandLine(command));
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                          CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup,
                          &started)) {
        FailStarting(command, "run");
    }
    UniqueHandle process(started.hProcess);
    UniqueHandle thread(started.hThread);
    // In the job before its first instruction, so that all it starts is in the job too.
    ::AssignProcessToJobObject(job.Get(), process.Get());
    ::ResumeThread(thread.Get());
    return std::make_unique<Win32Child>(std::move(process), std::move(job), std::move(output.read),
                                        std::move(errors.read));
}

}  // namespace ruroviz
