#pragma once

// The one owner of a kernel object's handle (a file, a pipe, a process, a thread, a job):
// closed with CloseHandle when it goes, moved but never copied.
//
// The calls that make handles report failure two ways: CreateFileW with
// INVALID_HANDLE_VALUE, CreateJobObjectW, OpenProcess and the rest with NULL ("Handles and
// objects", Microsoft Learn). Neither is ever a handle to close, so both count as none
// here, and `if (!handle)` is the check after any of them. (INVALID_HANDLE_VALUE is also
// GetCurrentProcess's pseudo handle, which is never closed either.)

#include <windows.h>

namespace ruroviz::win32 {

class UniqueHandle {
  public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    ~UniqueHandle() { Reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    HANDLE Get() const { return handle_; }
    explicit operator bool() const { return IsHandle(handle_); }
    // Gives the handle up without closing it; the owner is empty afterwards.
    HANDLE Release() {
        HANDLE handle = handle_;
        handle_ = nullptr;
        return handle;
    }
    // Closes the handle held, if any, and holds `handle` instead.
    void Reset(HANDLE handle = nullptr) {
        if (IsHandle(handle_) && handle_ != handle) {
            ::CloseHandle(handle_);
        }
        handle_ = handle;
    }

  private:
    static bool IsHandle(HANDLE handle) {
        return handle != nullptr && handle != INVALID_HANDLE_VALUE;
    }

    HANDLE handle_ = nullptr;
};

}  // namespace ruroviz::win32
