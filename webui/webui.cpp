#include "webui/webui.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/text/decimal.hpp"
#include "platform/text/space.hpp"
#include "platform/text/utf8.hpp"
#include "webui/internal/class_text.hpp"

namespace vorn::webui {

namespace {

// Class strings nearly always start and end with a printable ASCII byte, which is never white
// space: such a part needs no trimming at all.
inline bool plainByte(char c) { return c > ' ' && c < 0x7F; }
inline bool nothingToTrim(std::string_view s) { return !s.empty() && plainByte(s.front()) && plainByte(s.back()); }

}  // namespace

namespace internal {

classText::classText(std::initializer_list<std::string_view> parts) {
  constexpr size_t maxParts = 16;
  if (parts.size() > maxParts) {
    heap_ = cxList(parts);
    view_ = heap_;
    return;
  }
  // Plain arrays, left uninitialised: a string_view array would be zeroed on every call, and
  // this runs for nearly every element of a page.
  const char* keptData[maxParts];
  size_t keptSize[maxParts];
  size_t n = 0;
  size_t total = 0;
  for (std::string_view part : parts) {
    // An absent part (the empty string of an unset option) is the commonest one to drop; nearly
    // every other part has nothing to trim, and is spared the call.
    if (part.empty()) continue;
    std::string_view t = nothingToTrim(part) ? part : text::TrimSpace(part);
    if (t.empty()) continue;
    keptData[n] = t.data();
    keptSize[n++] = t.size();
    total += t.size() + 1;
  }
  if (n == 0) return;
  char* out = buf_;
  if (total - 1 > inlineSize) {
    heap_.resize(total - 1);
    out = heap_.data();
  }
  char* p = out;
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) *p++ = ' ';
    std::memcpy(p, keptData[i], keptSize[i]);
    p += keptSize[i];
  }
  view_ = std::string_view(out, total - 1);
}

}  // namespace internal

std::string cxList(std::initializer_list<std::string_view> parts) {
  // The trimmed parts are measured first so that the result is allocated exactly once; a
  // class list is built for nearly every element of a page.
  constexpr size_t maxParts = 16;
  std::string_view kept[maxParts];
  size_t n = 0;
  size_t total = 0;
  std::string out;
  for (std::string_view part : parts) {
    std::string_view t = text::TrimSpace(part);
    if (t.empty()) continue;
    if (n == maxParts) {
      // More parts than any component passes: join what there is so far and go on appending.
      for (size_t i = 0; i < n; ++i) {
        if (!out.empty()) out += ' ';
        out += kept[i];
      }
      n = 0;
    }
    kept[n++] = t;
    total += t.size() + 1;
  }
  if (out.empty() && n > 0) out.reserve(total - 1);
  for (size_t i = 0; i < n; ++i) {
    if (!out.empty()) out += ' ';
    out += kept[i];
  }
  return out;
}

std::string pick(std::string_view v, std::string_view def) {
  return std::string(v.empty() ? def : v);
}

std::vector<vdom::Mod> kids(std::vector<vdom::Mod> mods, const Nodes& children) {
  // Geometric: libc++'s reserve allocates exactly what it is asked for.
  const size_t want = mods.size() + children.size();
  if (want > mods.capacity()) mods.reserve(std::max(want, 2 * mods.capacity()));
  for (const Node& c : children) {
    if (c) mods.push_back(c);
  }
  return mods;
}

std::string decimal(int64_t v) { return text::Decimal(v); }

}  // namespace vorn::webui
