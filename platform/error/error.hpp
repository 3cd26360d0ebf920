// Errors as values.
//
// `Error` is either "no error" (the default) or a message. `Result<T>` holds a value or an
// error. Neither throws; both are cheap to move. Every package returns these across its
// boundary instead of throwing, so the browser-shared packages build without exceptions.
//
//   vorn::Result<int> parsePort(std::string_view s);
//   auto port = parsePort("80");
//   if (!port) return port.error();
//   use(*port);
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace vorn {

class [[nodiscard]] Error {
 public:
  // No error.
  Error() = default;
  // An error with this message. An empty message is still an error.
  static Error New(std::string message) { return Error(std::move(message)); }

  // True when this is an error.
  explicit operator bool() const { return failed_; }
  bool ok() const { return !failed_; }
  const std::string& message() const { return message_; }

  friend bool operator==(const Error& a, const Error& b) {
    return a.failed_ == b.failed_ && a.message_ == b.message_;
  }

 private:
  explicit Error(std::string message) : message_(std::move(message)), failed_(true) {}
  std::string message_;
  bool failed_ = false;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  // `error` must be an error; a "no error" Error here is a programming mistake.
  Result(Error error) : v_(std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // The error; "no error" when the result holds a value.
  Error error() const { return ok() ? Error() : std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

}  // namespace vorn
