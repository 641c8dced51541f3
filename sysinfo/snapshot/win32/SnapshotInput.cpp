#include "sysinfo/snapshot/SnapshotInput.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "sysinfo/win32/AnsiText.h"
#include "sysinfo/win32/UniqueHandle.h"

namespace ruroviz::snapshot {

namespace {

[[noreturn]] void Refuse(std::string reason) { throw ReadFailure{std::move(reason)}; }

// The reason of a failed CreateFileW in the C runtime's words (winerror.h codes), so that a
// message reads the same on every platform.
struct OpenError {
    DWORD code;
    int error;
};

constexpr OpenError kOpenErrors[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_NAME, ENOENT},      {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EACCES}, {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
};

std::string ReasonOf(DWORD code) {
    for (const OpenError& known : kOpenErrors) {
        if (known.code == code) {
            return std::strerror(known.error);
        }
    }
    return "Windows error " + std::to_string(code);
}

class HandleSource final : public ByteSource {
  public:
    explicit HandleSource(win32::UniqueHandle file) : file_(std::move(file)) {}

    std::size_t Read(char* buffer, std::size_t size) override {
        DWORD got = 0;
        if (!::ReadFile(file_.Get(), buffer, static_cast<DWORD>(size), &got, nullptr)) {
            Refuse(ReasonOf(::GetLastError()));
        }
        return got;
    }

  private:
    win32::UniqueHandle file_;
};

// Standard input in binary mode: a pipe, a file or the console, read to its end.
class StandardInputSource final : public ByteSource {
  public:
    StandardInputSource() { ::_setmode(::_fileno(stdin), _O_BINARY); }

    std::size_t Read(char* buffer, std::size_t size) override {
        const int got = ::_read(::_fileno(stdin), buffer, static_cast<unsigned>(size));
        if (got < 0) {
            Refuse(std::strerror(errno));
        }
        return static_cast<std::size_t>(got);
    }
};

}  // namespace

std::unique_ptr<ByteSource> OpenSnapshotInput(const std::string& path) {
    if (path == kStandardInput) {
        return std::make_unique<StandardInputSource>();
    }
    const std::wstring wide = win32::WideOf(path);
    // Said before opening: CreateFileW reports a directory as "access denied".
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        Refuse(std::strerror(EISDIR));
    }
    win32::UniqueHandle file(::CreateFileW(wide.c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        Refuse(ReasonOf(::GetLastError()));
    }
    // A named pipe, a console or a device opens as well: only a file on a disk is read.
    if (::GetFileType(file.Get()) != FILE_TYPE_DISK) {
        Refuse("not a regular file");
    }
    return std::make_unique<HandleSource>(std::move(file));
}

}  // namespace ruroviz::snapshot
