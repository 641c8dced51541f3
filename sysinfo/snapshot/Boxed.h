#pragma once

// An optional value kept out of line: one pointer in its record whether or not the value is
// there. A snapshot of a million processes that each answer almost nothing then costs a
// few dozen bytes a process, where inline optionals would reserve room for every record a
// process could answer. Reads and writes as std::optional does; copies copy the value.

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace ruroviz::snapshot {

template <typename T>
class Boxed {
  public:
    using value_type = T;

    Boxed() = default;
    Boxed(std::nullopt_t) {}  // NOLINT(google-explicit-constructor): as std::optional
    Boxed(T value) : value_(std::make_unique<T>(std::move(value))) {}  // NOLINT: as above
    Boxed(std::optional<T> value) {                                    // NOLINT: as above
        if (value) {
            value_ = std::make_unique<T>(std::move(*value));
        }
    }
    Boxed(const Boxed& other) : value_(other ? std::make_unique<T>(*other) : nullptr) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& other) {
        if (this != &other) {
            value_ = other ? std::make_unique<T>(*other) : nullptr;
        }
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;
    ~Boxed() = default;

    // A value of anything T is made of, as std::optional takes one.
    template <typename U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, Boxed> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> &&
             std::is_constructible_v<T, U>) Boxed&
    operator=(U&& value) {
        emplace(std::forward<U>(value));
        return *this;
    }
    Boxed& operator=(std::optional<T> value) {
        if (value) {
            emplace(std::move(*value));
        } else {
            reset();
        }
        return *this;
    }

    template <typename... Args>
    T& emplace(Args&&... args) {
        value_ = std::make_unique<T>(std::forward<Args>(args)...);
        return *value_;
    }
    void reset() { value_.reset(); }

    // The value, made a default one where there is none.
    T& Ensure() { return value_ ? *value_ : emplace(); }

    bool has_value() const { return value_ != nullptr; }
    explicit operator bool() const { return has_value(); }

    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return value_.get(); }
    const T* operator->() const { return value_.get(); }

    T& value() { return *ValueOrThrow(); }
    const T& value() const { return *ValueOrThrow(); }

    template <typename U>
    T value_or(U&& fallback) const& {
        return value_ ? *value_ : static_cast<T>(std::forward<U>(fallback));
    }
    template <typename U>
    T value_or(U&& fallback) && {
        return value_ ? std::move(*value_) : static_cast<T>(std::forward<U>(fallback));
    }

    friend bool operator==(const Boxed& a, const Boxed& b) { return a ? (b && *a == *b) : !b; }
    friend bool operator==(const Boxed& a, const T& b) { return a && *a == b; }

  private:
    T* ValueOrThrow() const {
        if (!value_) {
            throw std::bad_optional_access();
        }
        return value_.get();
    }

    std::unique_ptr<T> value_;
};

}  // namespace ruroviz::snapshot
