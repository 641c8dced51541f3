#pragma once

// A child process for the live tests: started with pipes for its standard input and output,
// it loads a library, says "ready" and runs until this object closes its input.

#include <windows.h>

#include <string>

namespace ruroviz::test {

class LiveChild {
  public:
    LiveChild(const std::string& program, const std::string& library) {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE childInput = nullptr;
        HANDLE childOutput = nullptr;
        if (!::CreatePipe(&childInput, &input_, &inherit, 0) ||
            !::CreatePipe(&output_, &childOutput, &inherit, 0)) {
            return;
        }
        ::SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
        ::SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childInput;
        startup.hStdOutput = childOutput;
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
        std::string commandLine = "\"" + program + "\" \"" + library + "\"";
        PROCESS_INFORMATION process{};
        const bool started = ::CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr,
                                              TRUE, 0, nullptr, nullptr, &startup, &process);
        ::CloseHandle(childInput);
        ::CloseHandle(childOutput);
        if (!started) {
            return;
        }
        ::CloseHandle(process.hThread);
        process_ = process.hProcess;
        pid_ = process.dwProcessId;
        // The line end is the C runtime's ("\r\n" in text mode): the word is enough.
        char ready[5] = {};
        DWORD got = 0;
        ready_ = ::ReadFile(output_, ready, 5, &got, nullptr) && got == 5 &&
                 std::string(ready, 5) == "ready";
    }
    ~LiveChild() {
        ::CloseHandle(input_);
        if (process_ != nullptr) {
            ::WaitForSingleObject(process_, 10000);
            ::CloseHandle(process_);
        }
        ::CloseHandle(output_);
    }
    LiveChild(const LiveChild&) = delete;
    LiveChild& operator=(const LiveChild&) = delete;

    bool Ready() const { return ready_; }
    DWORD Pid() const { return pid_; }

  private:
    HANDLE input_ = nullptr;
    HANDLE output_ = nullptr;
    HANDLE process_ = nullptr;
    DWORD pid_ = 0;
    bool ready_ = false;
};

}  // namespace ruroviz::test
