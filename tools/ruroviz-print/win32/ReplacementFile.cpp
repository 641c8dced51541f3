// The new file on Windows: CreateFileW with CREATE_NEW (never an existing file) under a
// name nobody can guess, in the target's own folder, then MoveFileExW with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, which replaces the target's directory
// entry and returns once the move is on the disk; FlushFileBuffers before it puts the
// file's bytes there ("CreateFileW", "MoveFileExW", "FlushFileBuffers", Win32 API reference).
// Paths arrive in the ANSI code page, as the C runtime's command line gives them.

#include "tools/ruroviz-print/ReplacementFile.h"

#include <windows.h>

#include <algorithm>
#include <random>
#include <string>

#include "sysinfo/win32/AnsiText.h"
#include "sysinfo/win32/UniqueHandle.h"

namespace ruroviz {

namespace {

constexpr int kNameAttempts = 100;

std::string MessageOf(DWORD error) {
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 ? std::string(text, length) : "error " + std::to_string(error);
    ::LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return message;
}

WriteFailure Failure(std::string_view what, DWORD error) {
    return WriteFailure(std::string(what) + ": " + MessageOf(error));
}

// The path as the command line gave it: in the ANSI code page.
std::wstring Wide(const std::string& text) { return win32::WideOf(win32::AnsiToUtf8(text)); }

// The part of `target` up to and including its last separator ("" for a bare name).
std::wstring FolderPart(const std::wstring& target) {
    const auto separator = target.find_last_of(L"\\/:");
    return separator == std::wstring::npos ? std::wstring() : target.substr(0, separator + 1);
}

// A regular file on a disk, or nothing: a folder, a link (a reparse point) or a device
// ("NUL", "CON", a pipe) is refused.
bool IsAbsentOrRegularFile(const std::wstring& target) {
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
        return false;
    }
    const win32::UniqueHandle file(
        ::CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) {
        return true;  // the move says why it cannot replace it
    }
    return ::GetFileType(file.Get()) == FILE_TYPE_DISK;
}

std::wstring RandomTemporaryName(const std::wstring& folder, const std::wstring& target,
                                 std::mt19937_64& random) {
    static constexpr wchar_t kLetters[] =
        L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::wstring name = folder + L"." + target.substr(folder.size()) + L".";
    for (int i = 0; i < 6; ++i) {
        name += kLetters[random() % (sizeof kLetters / sizeof kLetters[0] - 1)];
    }
    return name;
}

}  // namespace

// Also when the constructor fails half-way: closes the file, removes it unless it was
// moved into place.
struct ReplacementFile::Platform {
    win32::UniqueHandle file;
    std::wstring temporaryName;
    std::wstring targetName;
    bool committed = false;

    Platform() = default;
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;
    ~Platform() {
        file.Reset();
        if (!committed && !temporaryName.empty()) {
            ::DeleteFileW(temporaryName.c_str());
        }
    }
};

ReplacementFile::ReplacementFile(const std::string& target)
    : platform_(std::make_unique<Platform>()) {
    platform_->targetName = Wide(target);
    const std::wstring folder = FolderPart(platform_->targetName);
    if (platform_->targetName.size() == folder.size() ||
        !IsAbsentOrRegularFile(platform_->targetName)) {
        throw WriteFailure("not a regular file; not overwritten");
    }
    std::mt19937_64 random(std::random_device{}() ^ ::GetCurrentProcessId());
    for (int attempt = 0; attempt < kNameAttempts && !platform_->file; ++attempt) {
        const std::wstring candidate = RandomTemporaryName(folder, platform_->targetName, random);
        platform_->file.Reset(::CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (platform_->file) {
            platform_->temporaryName = candidate;
        } else if (::GetLastError() != ERROR_FILE_EXISTS) {
            throw Failure("cannot create a new file beside it", ::GetLastError());
        }
    }
    if (!platform_->file) {
        throw Failure("cannot create a new file beside it", ERROR_FILE_EXISTS);
    }
}

ReplacementFile::~ReplacementFile() = default;

void ReplacementFile::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(platform_->file.Get(), bytes.data(), piece, &written, nullptr)) {
            throw Failure("cannot write", ::GetLastError());
        }
        bytes.remove_prefix(written);
    }
}

void ReplacementFile::Commit() {
    if (!::FlushFileBuffers(platform_->file.Get())) {
        throw Failure("cannot write", ::GetLastError());
    }
    if (!::CloseHandle(platform_->file.Release())) {
        throw Failure("cannot write", ::GetLastError());
    }
    if (!::MoveFileExW(platform_->temporaryName.c_str(), platform_->targetName.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        throw Failure("cannot replace it", ::GetLastError());
    }
    platform_->committed = true;
}

}  // namespace ruroviz
