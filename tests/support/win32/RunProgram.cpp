// The program runner on Windows: CreateProcessW with standard output and standard error
// sent to temporary files, standard input from NUL. The command line is quoted so that the
// C runtime's argument parser gives the program back exactly the arguments passed here
// ("Parsing C++ command-line arguments", Microsoft C runtime documentation).

#include "tests/support/RunProgram.h"

#include <windows.h>

#include <stdexcept>
#include <string>

#include "sysinfo/win32/UniqueHandle.h"

namespace ruroviz::test {

const std::string_view kTextLineEnd = "\r\n";

namespace {

std::wstring Wide(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                          size);
    return wide;
}

// One argument as the C runtime reads it back: in quotes where it holds white space or a
// quote (or is empty), backslashes doubled where a quote follows them.
std::wstring Quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return arg;
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

// An inheritable temporary file that is deleted when its last handle closes.
win32::UniqueHandle CaptureFile() {
    wchar_t directory[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (::GetTempPathW(MAX_PATH + 1, directory) == 0 ||
        ::GetTempFileNameW(directory, L"rrv", 0, name) == 0) {
        throw std::runtime_error("GetTempFileNameW: cannot create a capture file");
    }
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    win32::UniqueHandle file(::CreateFileW(
        name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!file) {
        throw std::runtime_error("CreateFileW: cannot open a capture file");
    }
    return file;
}

std::string ContentsOf(const win32::UniqueHandle& file) {
    ::SetFilePointer(file.Get(), 0, nullptr, FILE_BEGIN);
    std::string text;
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
        text.append(buffer, got);
    }
    return text;
}

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
    const win32::UniqueHandle out = CaptureFile();
    const win32::UniqueHandle err = CaptureFile();
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const win32::UniqueHandle in(::CreateFileW(L"NUL", GENERIC_READ,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                               OPEN_EXISTING, 0, nullptr));

    std::wstring commandLine = Quoted(Wide(program));
    for (const auto& arg : args) {
        commandLine += L' ';
        commandLine += Quoted(Wide(arg));
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.Get();
    startup.hStdOutput = out.Get();
    startup.hStdError = err.Get();
    PROCESS_INFORMATION process{};
    const std::wstring application = Wide(program);
    if (!::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                          nullptr, nullptr, &startup, &process)) {
        throw std::runtime_error("CreateProcessW " + program + ": error " +
                                 std::to_string(::GetLastError()));
    }
    const win32::UniqueHandle thread(process.hThread);
    const win32::UniqueHandle child(process.hProcess);
    ::WaitForSingleObject(child.Get(), INFINITE);
    DWORD exitCode = 0;
    const int status =
        ::GetExitCodeProcess(child.Get(), &exitCode) ? static_cast<int>(exitCode) : -1;
    return {status, ContentsOf(out), ContentsOf(err)};
}

}  // namespace ruroviz::test
