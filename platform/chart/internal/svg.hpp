// What the three chart kinds share to write SVG text: XML escaping, locale-independent number
// formatting, colours, and a small element writer.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "platform/chart/chart.hpp"

namespace vorn::chart::internal {

// Appends `s` escaped for XML character data and attribute values: & < > " ' become entities,
// and what XML cannot carry at all (control characters other than tab, line feed and carriage
// return, invalid UTF-8, U+FFFE and U+FFFF) becomes U+FFFD, so the picture stays well-formed
// whatever the label holds.
void appendEscaped(std::string& out, std::string_view s);

// A coordinate or size: rounded to two decimals, without trailing zeros or a negative zero,
// "." as the decimal point. A value that is not finite is written as "0" (callers validate
// their input first; this only keeps "nan" and "inf" out of the markup).
//   num(12.5) == "12.5"   num(-0.001) == "0"   num(3.14159) == "3.14"
std::string num(double v);
// Appends what `num` returns.
void appendNum(std::string& out, double v);
// Writes what `num` returns at `p`, which has room for kNumberRoom bytes; returns the end.
constexpr size_t kNumberRoom = 64;
char* putNumber(char* p, double v);

// An axis tick label for `v` on a scale whose ticks are `step` apart: as many decimals as the
// step needs and no more, "." as the decimal point, never "-0", never "nan"/"inf".
//   tickLabel(0.6000000001, 0.2) == "0.6"   tickLabel(20, 10) == "20"
std::string tickLabel(double v, double step);
// The same in two steps, for a run of ticks of one step: the decimals the step needs, then the
// label of each tick with them (tickLabel(v, step) == tickLabelWith(v, tickDecimals(step))).
int tickDecimals(double step);
std::string tickLabelWith(double v, int decimals);

// A value label (a bar's number): up to two decimals, trailing zeros dropped.
std::string valueLabel(double v);

// "#rrggbb" of `c`, ignoring its opacity.
std::string hex(const Color& c);
// Appends what `hex` returns.
void appendHex(std::string& out, const Color& c);
// Writes what `hex` returns at `p` (seven bytes); returns the end.
inline char* putHexColor(char* p, const Color& c) {
  constexpr char digits[] = "0123456789abcdef";
  p[0] = '#';
  p[1] = digits[c.R >> 4];
  p[2] = digits[c.R & 15];
  p[3] = digits[c.G >> 4];
  p[4] = digits[c.G & 15];
  p[5] = digits[c.B >> 4];
  p[6] = digits[c.B & 15];
  return p + 7;
}

// Writes one element. Attribute values are escaped; numbers go through `num`.
//   Element(out, "rect").attr("x", 10).attr("fill", "#fff").close();    // <rect x="10" fill="#fff"/>
//   Element(out, "text").attr("x", 4).text("a < b");                    // <text x="4">a &lt; b</text>
//   Element(out, "g").attr("fill", "none").open(); ...; end(out, "g");
//
// An element's start tag is gathered in a small buffer of its own and reaches `out` in one
// append when it ends (a picture has hundreds of elements, each with a handful of attributes).
class Element {
 public:
  // Tags and attribute names are the package's literals: their lengths are known where they
  // are written, and they travel as a pointer and a length (a small call in the wasm client).
  template <size_t N>
#if defined(__wasm__)
  Element(std::string& out, const char (&tag)[N]) : Element(out, tag, N - 1) {
  }
#else
  // On the server the start of the tag is written inline, a copy of known size.
  Element(std::string& out, const char (&tag)[N]) : out_(out), tag_(tag, N - 1) {
    static_assert(N + 1 <= sizeof buf_);
    buf_[0] = '<';
    std::memcpy(buf_ + 1, tag, N - 1);
    len_ = N;
  }
#endif
  Element(std::string& out, const char* tag, size_t tagLen);
  // Most elements end with close() or text(), which write the buffer out already.
  ~Element() {
    if (len_ != 0) flush();
  }
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  template <size_t N>
  Element& attr(const char (&name)[N], std::string_view value) {
#if !defined(__wasm__)
    // On the server a short value with nothing to escape (an anchor, a weight, a colour) is
    // written inline; anything else takes the escaping writer.
    if (value.size() <= kInlineValue && plainASCII(value)) return putAttr(name, value);
#endif
    return attrText(name, N - 1, value.data(), value.size());
  }
  template <size_t N>
  Element& attr(const char (&name)[N], double value) {
#if defined(__wasm__)
    // The browser build keeps one copy of the writer: its size counts there.
    return attrNumber(name, N - 1, value);
#else
    // The server writes hundreds of these per picture: inline, the name a copy of known size.
    static_assert(N + 3 + kNumberRoom <= sizeof buf_);
    return closeAttr(putNumber(openAttr(name, kNumberRoom), value));
#endif
  }
  // A name that is not a literal.
  Element& attr(std::string_view name, double value) { return attrNumber(name.data(), name.size(), value); }
  // A value this package composed itself from numbers and its own constant text (a path, a
  // view box, the font list), written as it is: it holds nothing to escape, and scanning the
  // long ones for it would cost more than writing them. Never for text from a caller.
  template <size_t N>
  Element& attrVerbatim(const char (&name)[N], std::string_view value) {
#if !defined(__wasm__)
    if (value.size() <= kInlineValue) return putAttr(name, value);
#endif
    return attrRaw(name, N - 1, value.data(), value.size());
  }
  // `name`="#rrggbb", plus `name`-opacity when the colour is not opaque.
  template <size_t N>
  Element& paint(const char (&name)[N], const Color& c) {
#if defined(__wasm__)
    return paintColor(name, N - 1, c);
#else
    // Nearly every element has a colour, nearly always opaque: inline on the server.
    if (c.A != 255) return paintColor(name, N - 1, c);
    static_assert(N + 11 <= sizeof buf_);
    return closeAttr(putHexColor(openAttr(name, 8), c));
#endif
  }
  // Ends the element without content: "/>".
  void close();
  // Writes escaped text as the content and the end tag.
  void text(std::string_view content);
  // Ends the start tag; the caller writes the content and then `end`.
  void open();

 private:
  Element& attrText(const char* name, size_t nameLen, const char* value, size_t valueLen);
  Element& attrNumber(const char* name, size_t nameLen, double value);
  Element& attrRaw(const char* name, size_t nameLen, const char* value, size_t valueLen);
  Element& paintColor(const char* name, size_t nameLen, const Color& c);
  void put(std::string_view s);
  // Writes ` name="value"` as it is when it fits the buffer (flushing it first if need be).
  bool fitAttr(std::string_view name, std::string_view value);
#if !defined(__wasm__)
  static constexpr size_t kInlineValue = 64;
  // Whether appendEscaped would copy `s` as it is, for ASCII text.
  static bool plainASCII(std::string_view s) {
    for (unsigned char c : s) {
      if (c < 0x20 || c >= 0x80 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'') return false;
    }
    return true;
  }
  // ` name="value"` for a value of at most kInlineValue bytes that needs no escaping.
  template <size_t N>
  Element& putAttr(const char (&name)[N], std::string_view value) {
    static_assert(N + 3 + kInlineValue <= sizeof buf_);
    char* p = openAttr(name, value.size());
    std::memcpy(p, value.data(), value.size());
    return closeAttr(p + value.size());
  }
  // The inline attribute writers' two ends: ` name="` with room for `valueRoom` bytes and the
  // closing quote after it, and the quote that ends the value at `p`.
  template <size_t N>
  char* openAttr(const char (&name)[N], size_t valueRoom) {
    reserve(N + 3 + valueRoom);
    char* p = buf_ + len_;
    *p++ = ' ';
    std::memcpy(p, name, N - 1);
    p += N - 1;
    *p++ = '=';
    *p++ = '"';
    return p;
  }
  Element& closeAttr(char* p) {
    *p++ = '"';
    len_ = static_cast<size_t>(p - buf_);
    return *this;
  }
#endif
  // A literal of N - 1 bytes: a copy of known size, which the compiler writes inline.
  template <size_t N>
  void put(const char (&s)[N]) {
    reserve(N - 1);
    for (size_t i = 0; i + 1 < N; i++) buf_[len_ + i] = s[i];
    len_ += N - 1;
  }
  // Makes room for `n` more bytes in the buffer, flushing it when they would not fit.
  void reserve(size_t n) {
    if (len_ + n > sizeof buf_) flush();
  }
  void flush();

  std::string& out_;
  std::string_view tag_;
  char buf_[256];
  size_t len_ = 0;
};

// Writes "</tag>".
void end(std::string& out, std::string_view tag);

}  // namespace vorn::chart::internal
