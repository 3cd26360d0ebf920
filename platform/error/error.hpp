// Errors as values.
//
// `Error` is either "no error" (the default) or a message. `Result<T>` holds a value or an
// error. Neither throws; both are cheap to move. Every package returns these across its
// boundary instead of throwing, so the browser-shared packages build without exceptions.
//
// Both read the same way: `ok()` on success, `failed()` on failure. Neither converts to bool,
// because an error that is "true" next to a result that is "true" makes call sites read
// backwards; asking by name keeps `if (w.write(...).failed()) return;` unambiguous.
//
//   vorn::Result<int> parsePort(std::string_view s);
//   auto port = parsePort("80");
//   VORN_TRY(port);          // returns port's error from the enclosing function
//   use(*port);
//   VORN_ASSIGN_OR_RETURN(int p, parsePort("80"));   // the same, as one statement
#pragma once

#include <cassert>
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

  bool ok() const { return !failed_; }
  bool failed() const { return failed_; }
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
  // `error` must be an error: a Result built from "no error" would hold neither a value nor a
  // failure, so debug builds stop here.
  Result(Error error) : v_(std::move(error)) { assert(std::get<1>(v_).failed() && "Result built from no error"); }

  bool ok() const { return v_.index() == 0; }
  bool failed() const { return !ok(); }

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

namespace detail {
inline const Error& errorOf(const Error& e) { return e; }
template <class T>
Error errorOf(const Result<T>& r) {
  return r.error();
}
}  // namespace detail

}  // namespace vorn

// VORN_TRY(x): when `x` (an Error or a Result, evaluated once) failed, return its error from
// the enclosing function, which returns an Error or any Result. The one short form for
// "if this failed, pass the failure up"; it needs no exceptions.
//
//   vorn::Error save(const Doc& d) {
//     VORN_TRY(writeFile(path, d.text));
//     auto n = count(d);
//     VORN_TRY(n);
//     ...
//   }
#define VORN_TRY(x)                                             \
  do {                                                          \
    if (auto&& vorn_try_value_ = (x); vorn_try_value_.failed()) \
      return ::vorn::detail::errorOf(vorn_try_value_);          \
  } while (0)

// VORN_ASSIGN_OR_RETURN(lhs, x): when the Result `x` (evaluated once) failed, return its error
// from the enclosing function as VORN_TRY does; otherwise move its value into `lhs`, a new
// variable or an existing one. One statement where a call site would spell out the Result, its
// check and its unwrapping:
//
//   vorn::Result<Config> load(const std::string& path) {
//     VORN_ASSIGN_OR_RETURN(std::string text, readFile(path));
//     VORN_ASSIGN_OR_RETURN(auto cfg, parse(text));
//     return cfg;
//   }
//
// It expands to more than one statement, so it cannot be the body of an unbraced if or loop.
#define VORN_ASSIGN_OR_RETURN(lhs, x) VORN_ASSIGN_OR_RETURN_WITH_(VORN_TRY_JOIN_(vorn_result_, __LINE__), lhs, x)
#define VORN_ASSIGN_OR_RETURN_WITH_(tmp, lhs, x) \
  auto tmp = (x);                                \
  if (tmp.failed()) return tmp.error();          \
  lhs = std::move(tmp).value()
#define VORN_TRY_JOIN_(a, b) VORN_TRY_JOIN2_(a, b)
#define VORN_TRY_JOIN2_(a, b) a##b
