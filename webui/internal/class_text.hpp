// A class list joined as cx joins it, held in a buffer of its own instead of a heap string: a
// component hands it to El as Borrowed text, so an element's class costs no heap block (the node
// copies the text into its own memory). A list longer than the buffer goes to the heap.
//
// The text lives as long as the classText: keep it in a local variable while a modifier made
// from it is still to be applied, or make it inside El's argument list.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "vdom/el.hpp"

namespace vorn::webui::internal {

class classText {
 public:
  explicit classText(std::initializer_list<std::string_view> parts);
  classText(const classText&) = delete;
  classText& operator=(const classText&) = delete;

  std::string_view view() const noexcept { return view_; }
  std::string str() const { return std::string(view_); }
  // As a modifier's value: read where it is.
  vdom::Borrowed borrowed() const noexcept { return vdom::Borrowed{view_}; }

 private:
  // Longer than every class list the kit builds from its own tables.
  static constexpr std::size_t inlineSize = 480;
  char buf_[inlineSize];
  std::string heap_;
  std::string_view view_;
};

// classes("a", b, c) joins like cx("a", b, c); any mix of string types.
template <typename... Parts>
classText classes(const Parts&... parts) {
  return classText({std::string_view(parts)...});
}

}  // namespace vorn::webui::internal
