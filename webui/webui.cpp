#include "webui/webui.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/text/decimal.hpp"
#include "platform/text/utf8.hpp"
#include "webui/internal/class_text.hpp"

namespace vorn::webui {

namespace {

// Class strings come from callers and from other components, and some of them are typed into
// editors that insert no-break or ideographic spaces; those must vanish at the ends just like
// ASCII blanks, or the stylesheet sees a class named "\u00a0flex". The set is Unicode's
// White_Space property.
bool isSpaceRune(uint32_t r) {
  switch (r) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

// Decodes the UTF-8 sequence that starts at s[i]; returns its length, or 0 when the bytes there
// are not one (such bytes are never white space, so trimming stops at them). Overlong forms
// ("\xC0\xA0" for a space) are not one and must not be trimmed.
size_t runeAt(std::string_view s, size_t i, uint32_t& r) {
  const text::Rune rune = text::DecodeUTF8Loose(s.substr(i));
  r = rune.value;
  return rune.size;
}

// The length of the white-space rune that ends s, or 0.
size_t trailingSpace(std::string_view s) {
  // A rune is at most four bytes; try each possible start of the last one.
  for (size_t n = 1; n <= 4 && n <= s.size(); ++n) {
    size_t i = s.size() - n;
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    uint32_t r = 0;
    return runeAt(s, i, r) == n && isSpaceRune(r) ? n : 0;
  }
  return 0;
}

// A printable ASCII byte: never white space, and never part of a longer rune.
inline bool plainByte(char c) { return c > ' ' && c < 0x7F; }

// Whether `s` starts and ends with such a byte, so that trimming leaves it as it is. Class
// strings nearly always do.
inline bool nothingToTrim(std::string_view s) { return !s.empty() && plainByte(s.front()) && plainByte(s.back()); }

}  // namespace

std::string_view trimSpace(std::string_view s) {
  if (nothingToTrim(s)) return s;
  while (!s.empty()) {
    uint32_t r = 0;
    size_t n = runeAt(s, 0, r);
    if (n == 0 || !isSpaceRune(r)) break;
    s.remove_prefix(n);
  }
  while (!s.empty()) {
    size_t n = trailingSpace(s);
    if (n == 0) break;
    s.remove_suffix(n);
  }
  return s;
}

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
    std::string_view t = nothingToTrim(part) ? part : trimSpace(part);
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
    std::string_view t = trimSpace(part);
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
