#pragma once

// The one owner of the window system's objects the views and windows make: a window
// (DestroyWindow), a font or a bitmap (DeleteObject), an image list (ImageList_Destroy).
// Each is destroyed when its owner goes, moved but never copied; nullptr is none for all of
// them, as their creating calls report failure. A child window is its parent's, destroyed
// with it ("Window Features: Child Windows", Microsoft Learn): it is held as a plain HWND,
// and only a top-level, owned or message-only window has an owner of this kind.

#include <windows.h>
// The common controls need <windows.h> first.
#include <commctrl.h>

namespace ruroviz::win32 {

// How each kind of object is destroyed.
template <typename Object>
struct ObjectDestroyer;

template <>
struct ObjectDestroyer<HWND> {
    // Already gone where its owner window went first (an owned window goes with it).
    static void Destroy(HWND window) {
        if (IsWindow(window)) {
            DestroyWindow(window);
        }
    }
};

template <>
struct ObjectDestroyer<HFONT> {
    static void Destroy(HFONT font) { DeleteObject(font); }
};

template <>
struct ObjectDestroyer<HBITMAP> {
    static void Destroy(HBITMAP bitmap) { DeleteObject(bitmap); }
};

template <>
struct ObjectDestroyer<HIMAGELIST> {
    static void Destroy(HIMAGELIST list) { ImageList_Destroy(list); }
};

template <typename Object>
class UniqueObject {
  public:
    UniqueObject() = default;
    explicit UniqueObject(Object object) : object_(object) {}
    ~UniqueObject() { Reset(); }
    UniqueObject(UniqueObject&& other) noexcept : object_(other.Release()) {}
    UniqueObject& operator=(UniqueObject&& other) noexcept {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }
    UniqueObject(const UniqueObject&) = delete;
    UniqueObject& operator=(const UniqueObject&) = delete;

    Object Get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // Gives the object up without destroying it (a window at its WM_NCDESTROY, which is
    // being destroyed already); the owner is empty afterwards.
    Object Release() {
        Object object = object_;
        object_ = nullptr;
        return object;
    }
    // Destroys the object held, if any, and holds `object` instead. The object stays held
    // while it is destroyed: a window's own procedure still finds it in its last messages.
    void Reset(Object object = nullptr) {
        if (object_ != nullptr && object_ != object) {
            ObjectDestroyer<Object>::Destroy(object_);
        }
        object_ = object;
    }

  private:
    Object object_ = nullptr;
};

using UniqueWindow = UniqueObject<HWND>;
using UniqueFont = UniqueObject<HFONT>;
using UniqueBitmap = UniqueObject<HBITMAP>;
using UniqueImageList = UniqueObject<HIMAGELIST>;

}  // namespace ruroviz::win32
