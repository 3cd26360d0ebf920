// The text type of node fields (`Tag`, `Text`, `HTML`, attribute keys and values).
//
// A `Str` reads like a const std::string: data(), size(), empty(), find(), substr(), comparison
// with any string type, `+` giving a std::string, and conversion to std::string_view and
// std::string. What El and Text write is a view into the memory of the render that built the
// node, which lives exactly as long as the node does; so building a node copies its strings
// once, into that memory, and dropping it frees nothing string by string.
//
// Everything else owns its bytes: assigning to a field (`n->Text = "x"`) and copying a Str
// (`auto t = n->Tag;`) make a heap copy that the Str frees, so a value taken out of a node, or
// written into a finished node on any thread, is independent of the render that made the node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace vorn::vdom {

namespace internal {
struct strAccess;
}

class Str {
 public:
  static constexpr std::size_t npos = std::string_view::npos;

  Str() noexcept = default;
  Str(std::string_view s) { assign(s); }
  Str(const char* s) { assign(s ? std::string_view(s) : std::string_view()); }
  Str(const std::string& s) { assign(std::string_view(s)); }
  Str(const Str& o) {
    assign(o.view());
    flags_ |= o.flags_ & escapeFree;  // the same bytes
  }
  Str(Str&& o) noexcept : p_(o.p_), n_(o.n_), flags_(o.flags_) {
    o.p_ = "";
    o.n_ = 0;
    o.flags_ = 0;
  }
  ~Str() {
    if (flags_ & owned) std::free(const_cast<char*>(p_));
  }

  Str& operator=(std::string_view s) {
    Str t(s);
    swap(t);
    return *this;
  }
  Str& operator=(const char* s) { return *this = (s ? std::string_view(s) : std::string_view()); }
  Str& operator=(const std::string& s) { return *this = std::string_view(s); }
  Str& operator=(const Str& o) {
    if (this != &o) {
      *this = o.view();
      flags_ |= o.flags_ & escapeFree;  // the same bytes
    }
    return *this;
  }
  Str& operator=(Str&& o) noexcept {
    Str t(std::move(o));
    swap(t);
    return *this;
  }
  void swap(Str& o) noexcept {
    std::swap(p_, o.p_);
    std::swap(n_, o.n_);
    std::swap(flags_, o.flags_);
  }

  const char* data() const noexcept { return p_; }
  std::size_t size() const noexcept { return n_; }
  std::size_t length() const noexcept { return n_; }
  bool empty() const noexcept { return n_ == 0; }
  const char* begin() const noexcept { return p_; }
  const char* end() const noexcept { return p_ + n_; }
  char operator[](std::size_t i) const noexcept { return p_[i]; }
  char front() const noexcept { return p_[0]; }
  char back() const noexcept { return p_[n_ - 1]; }

  std::string_view view() const noexcept { return std::string_view(p_, n_); }
  operator std::string_view() const noexcept { return view(); }
  operator std::string() const { return std::string(p_, n_); }
  std::string str() const { return std::string(p_, n_); }

  std::size_t find(std::string_view s, std::size_t pos = 0) const noexcept { return view().find(s, pos); }
  std::size_t find(char c, std::size_t pos = 0) const noexcept { return view().find(c, pos); }
  std::size_t rfind(std::string_view s, std::size_t pos = npos) const noexcept { return view().rfind(s, pos); }
  std::size_t rfind(char c, std::size_t pos = npos) const noexcept { return view().rfind(c, pos); }
  std::string substr(std::size_t pos = 0, std::size_t n = npos) const { return std::string(view().substr(pos, n)); }
  int compare(std::string_view s) const noexcept { return view().compare(s); }
  bool starts_with(std::string_view s) const noexcept { return view().starts_with(s); }
  bool ends_with(std::string_view s) const noexcept { return view().ends_with(s); }

  friend bool operator==(const Str& a, const Str& b) noexcept { return a.view() == b.view(); }
  friend bool operator==(const Str& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const Str& a, const char* b) noexcept { return a.view() == std::string_view(b); }
  friend bool operator==(const Str& a, const std::string& b) noexcept { return a.view() == std::string_view(b); }
  // Byte-wise order (libc++ for wasm32 has no <=> on string_view yet).
  friend bool operator<(const Str& a, const Str& b) noexcept { return a.view() < b.view(); }
  friend bool operator<(const Str& a, std::string_view b) noexcept { return a.view() < b; }
  friend bool operator<(std::string_view a, const Str& b) noexcept { return a < b.view(); }
  friend bool operator>(const Str& a, const Str& b) noexcept { return b < a; }
  friend bool operator<=(const Str& a, const Str& b) noexcept { return !(b < a); }
  friend bool operator>=(const Str& a, const Str& b) noexcept { return !(a < b); }

  friend std::string operator+(const Str& a, std::string_view b) { return join(a.view(), b); }
  friend std::string operator+(const Str& a, const char* b) { return join(a.view(), b); }
  friend std::string operator+(const Str& a, const std::string& b) { return join(a.view(), b); }
  friend std::string operator+(const Str& a, const Str& b) { return join(a.view(), b.view()); }
  friend std::string operator+(std::string_view a, const Str& b) { return join(a, b.view()); }
  friend std::string operator+(const char* a, const Str& b) { return join(a, b.view()); }
  friend std::string operator+(const std::string& a, const Str& b) { return join(a, b.view()); }

  // Printing where a stream is at hand (tests); the package itself includes no iostream.
  template <class Out>
  requires requires(Out& o, std::string_view v) { o << v; }
  friend Out& operator<<(Out& o, const Str& s) {
    o << s.view();
    return o;
  }

 private:
  friend struct internal::strAccess;

  static std::string join(std::string_view a, std::string_view b) {
    std::string r;
    r.reserve(a.size() + b.size());
    r.append(a);
    r.append(b);
    return r;
  }

  void assign(std::string_view s) {
    if (s.empty()) return;
    // Node text is measured in 32 bits; a longer string is a bug, not something to cut short.
    if constexpr (sizeof(std::size_t) > 4) {
      if (s.size() > UINT32_MAX) std::abort();
    }
    char* p = static_cast<char*>(std::malloc(s.size()));
    if (p == nullptr) std::abort();
    std::memcpy(p, s.data(), s.size());
    p_ = p;
    n_ = static_cast<uint32_t>(s.size());
    flags_ = owned;
  }

  const char* p_ = "";
  uint32_t n_ = 0;
  // `owned`: p_ is a heap copy of this Str's own. `escapeFree`: known to hold none of the bytes
  // HTML escapes, so the serialiser copies it without a scan; only the package sets it, where it
  // copied the text itself, and assigning to a field makes a fresh Str without it. One byte for
  // both, so that a Str just made and then moved is read back as it was written (two flag bytes
  // stored apart and loaded as one word stall the load until both stores are done).
  static constexpr uint8_t owned = 1, escapeFree = 2;
  uint8_t flags_ = 0;
};

namespace internal {
// How the package makes a Str that views memory it manages (the render's memory, or static
// text); such a Str frees nothing.
struct strAccess {
  static Str view(const char* p, std::size_t n, bool escapeFree = false) noexcept {
    if constexpr (sizeof(std::size_t) > 4) {
      if (n > UINT32_MAX) std::abort();
    }
    Str s;
    s.p_ = p;
    s.n_ = static_cast<uint32_t>(n);
    s.flags_ = escapeFree ? Str::escapeFree : 0;
    return s;
  }
  // view() written straight into a Str that holds nothing of its own (a field of a node just
  // made), without the move and the check for a heap copy to free that assigning would cost.
  static void setView(Str& s, const char* p, std::size_t n, bool escapeFree = false) noexcept {
    if constexpr (sizeof(std::size_t) > 4) {
      if (n > UINT32_MAX) std::abort();
    }
    s.p_ = p;
    s.n_ = static_cast<uint32_t>(n);
    s.flags_ = escapeFree ? Str::escapeFree : 0;
  }
  static bool owned(const Str& s) noexcept { return (s.flags_ & Str::owned) != 0; }
  static bool escapeFree(const Str& s) noexcept { return (s.flags_ & Str::escapeFree) != 0; }
};
}  // namespace internal

}  // namespace vorn::vdom
