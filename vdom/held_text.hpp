// The text a modifier takes (a key, a value, markup, an event name) and how it holds it until
// El applies it.
//
// Every text source converts: a string literal, a char array, a `char*` (null is empty),
// `std::string`, `std::string_view`, `Str`, and `Borrowed`. A char array gives its bytes up to
// the first NUL and never reads past its end, so a full array without a NUL is all text.
#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "vdom/str.hpp"

namespace vorn::vdom {

// Text that a modifier refers to where it is instead of keeping a copy of its own, for text
// that stays put at least until the El call that applies the modifier returns: a parameter or
// a props field of the component that calls El, an entry of a table that lives as long as the
// program. `Attr("class", Borrowed{cls})` inside El's argument list is always safe; a modifier
// made from it and kept past the text's end refers to freed memory. The node copies the text
// into its own memory either way (text in the program's read-only image, such as a literal,
// which never changes or goes, it may refer to where it is).
struct Borrowed {
  std::string_view text;
};

namespace internal {

// Text a modifier carries until El applies it: a constant character array is read where it is
// (string literals, which is what nearly every key and class string is), anything else is held
// in a std::string of the modifier's own. El copies the text into the node's render memory
// either way (or, for literals, may refer to them where they are).
class heldText {
 public:
  template <std::size_t N>
  heldText(const char (&a)[N]) noexcept : view_(a, lengthIn(a, N)) {}
  // A mutable array may change before El runs: copied, up to its first NUL or its end.
  template <std::size_t N>
  heldText(char (&a)[N]) : owning_(true) {
    ::new (&own_) std::string(a, lengthIn(a, N));
  }
  template <class P>
  requires(std::is_same_v<P, const char*> || std::is_same_v<P, char*>)
      heldText(P s) : owning_(true) { ::new (&own_) std::string(s ? s : ""); }
  heldText(std::string&& s) noexcept : owning_(true) { ::new (&own_) std::string(std::move(s)); }
  heldText(const std::string& s) : owning_(true) { ::new (&own_) std::string(s); }
  heldText(std::string_view s) : owning_(true) { ::new (&own_) std::string(s); }
  heldText(const Str& s) : owning_(true) { ::new (&own_) std::string(s.view()); }
  heldText(Borrowed b) noexcept : view_(b.text) {}
  // Only the text actually held is moved: a view has no string at all.
  heldText(heldText&& o) noexcept : view_(o.view_), owning_(o.owning_) {
    if (owning_) ::new (&own_) std::string(std::move(o.own_));
  }
  heldText(const heldText& o) : view_(o.view_), owning_(o.owning_) {
    if (owning_) ::new (&own_) std::string(o.own_);
  }
  heldText& operator=(const heldText&) = delete;
  ~heldText() {
    if (owning_) own_.~basic_string();
  }

  std::string_view get() const noexcept { return owning_ ? std::string_view(own_) : view_; }

 private:
  // Up to the first NUL, and never past the array.
  static std::size_t lengthIn(const char* a, std::size_t n) noexcept {
    const char* nul = std::char_traits<char>::find(a, n, '\0');
    return nul ? static_cast<std::size_t>(nul - a) : n;
  }

  // The string exists only while owning_: the view form (nearly every key and class, all of
  // them literals) neither builds nor destroys one.
  union {
    std::string own_;
  };
  std::string_view view_;
  bool owning_ = false;
};

}  // namespace internal
}  // namespace vorn::vdom
