#include "platform/chart/internal/svg.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/chart/internal/pow10.hpp"
#include "platform/text/decimal.hpp"
#include "platform/text/float_text.hpp"
#include "platform/text/html_escape.hpp"
#include "platform/text/utf8.hpp"

namespace vorn::chart::internal {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool xmlChar(uint32_t cp) {
  if (cp < 0x20) return cp == '\t' || cp == '\n' || cp == '\r';
  return cp != 0xFFFE && cp != 0xFFFF;
}

// Room every put* writer below needs at its destination.
constexpr size_t kNumRoom = kNumberRoom;

using text::internal::kDigitPairs;

// Writes `u` in decimal.
inline char* putUnsigned(char* p, uint64_t u) { return text::WriteUnsignedDecimal(p, u); }

// 10^k as an integer, k from 0 to 19.
constexpr uint64_t kPow10Int[] = {1ULL,
                                  10ULL,
                                  100ULL,
                                  1000ULL,
                                  10000ULL,
                                  100000ULL,
                                  1000000ULL,
                                  10000000ULL,
                                  100000000ULL,
                                  1000000000ULL,
                                  10000000000ULL,
                                  100000000000ULL,
                                  1000000000000ULL,
                                  10000000000000ULL,
                                  100000000000000ULL,
                                  1000000000000000ULL,
                                  10000000000000000ULL,
                                  100000000000000000ULL,
                                  1000000000000000000ULL,
                                  10000000000000000000ULL};

// Writes u / unit, then the remainder as `decimals` fraction digits without trailing zeros
// (unit is 10^decimals). Inlined so that the common two decimals divide by a constant.
inline char* putScaled(char* p, uint64_t u, uint64_t unit, int decimals) {
  p = putUnsigned(p, u / unit);
  uint64_t frac = u % unit;
  if (frac == 0) return p;
  int digits = decimals;
  while (frac % 10 == 0) {
    frac /= 10;
    digits--;
  }
  *p++ = '.';
  for (char* q = p + digits; q > p;) {
    *--q = static_cast<char>('0' + frac % 10);
    frac /= 10;
  }
  return p + digits;
}

// Writes `n` / 10^decimals as a decimal number, without trailing zeros and without "-0".
// Every coordinate of a picture comes through here, so it works in place, without a string.
char* putFixed(char* p, int64_t n, int decimals) {
  if (n == 0) {
    *p++ = '0';
    return p;
  }
  if (n < 0) *p++ = '-';
  const uint64_t u = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  if (decimals == 2) return putScaled(p, u, 100, 2);
  if (decimals <= 0) return putUnsigned(p, u);
  if (decimals > 19) decimals = 19;  // callers ask for at most 12
  return putScaled(p, u, kPow10Int[decimals], decimals);
}

// 10^k for the decimals a caller asks for, exact (pow is far slower and needs no rounding here).
constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// x rounded to the nearest integer, halves away from zero (what llround does), for |x| < 2^53,
// where x minus its integer part is exact; inline, as it runs for every number written.
int64_t roundHalfAway(double x) {
  int64_t t = static_cast<int64_t>(x);  // towards zero
  const double frac = x - static_cast<double>(t);
  if (frac >= 0.5) t++;
  if (frac <= -0.5) t--;
  return t;
}

char* putPair(char* p, uint32_t v) {  // v < 100
  p[0] = kDigitPairs[v * 2];
  p[1] = kDigitPairs[v * 2 + 1];
  return p + 2;
}

// What putFixed writes for two decimals, for 0 < u < 10^9 (coordinates and sizes under ten
// million): the picture's own numbers, so without loops.
char* putHundredths(char* p, uint32_t u) {
  const uint32_t whole = u / 100;
  const uint32_t frac = u % 100;
  if (whole < 10) {
    *p++ = static_cast<char>('0' + whole);
  } else if (whole < 100) {
    p = putPair(p, whole);
  } else if (whole < 1000) {
    *p++ = static_cast<char>('0' + whole / 100);
    p = putPair(p, whole % 100);
  } else if (whole < 10000) {
    p = putPair(p, whole / 100);
    p = putPair(p, whole % 100);
  } else {
    p = putUnsigned(p, whole);
  }
  if (frac == 0) return p;
  *p++ = '.';
  if (frac % 10 == 0) {
    *p++ = static_cast<char>('0' + frac / 10);
    return p;
  }
  return putPair(p, frac);
}

// Writes v rounded to `decimals` places, or the general "%g" form when that does not fit an
// int64.
char* putRounded(char* p, double v, int decimals, int generalPrecision);

// What num writes; the picture's coordinates take the short way, inline.
inline char* putNum(char* p, double v) {
  if (v > -1e7 && v < 1e7) {  // false for NaN
    const int64_t n = roundHalfAway(v * 100);
    if (n == 0) {
      *p++ = '0';
      return p;
    }
    if (n < 0) *p++ = '-';
    return putHundredths(p, static_cast<uint32_t>(n < 0 ? -n : n));
  }
  return putRounded(p, v, 2, 15);
}

char* putRounded(char* p, double v, int decimals, int generalPrecision) {
  if (decimals == 2 && v > -1e7 && v < 1e7) return putNum(p, v);
  if (!std::isfinite(v)) {
    *p++ = '0';
    return p;
  }
  const double scale = decimals >= 0 && decimals <= 22 ? kPow10[decimals] : pow10(decimals);
  const double scaled = v * scale;
  if (std::fabs(scaled) < 9e15) return putFixed(p, roundHalfAway(scaled), decimals);
  return text::WriteGeneral(p, v, generalPrecision);
}

std::string rounded(double v, int decimals, int generalPrecision) {
  char buf[kNumRoom];
  return std::string(buf, putRounded(buf, v, decimals, generalPrecision));
}

// Writes "#rrggbb"; returns its length.
size_t putHex(char* p, const Color& c) {
  static constexpr char digits[] = "0123456789abcdef";
  const uint8_t parts[3] = {c.R, c.G, c.B};
  *p++ = '#';
  for (uint8_t x : parts) {
    *p++ = digits[x >> 4];
    *p++ = digits[x & 15];
  }
  return 7;
}

// Copies n bytes; names and short values are a few bytes long, and a call to memcpy would cost
// more than the copy: up to 16 bytes take two overlapping fixed-size moves.
inline void copySmall(char* d, const char* s, size_t n) {
  if (n >= 8 && n <= 16) {
    std::memcpy(d, s, 8);
    std::memcpy(d + n - 8, s + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(d, s, 4);
    std::memcpy(d + n - 4, s + n - 4, 4);
  } else if (n < 4) {
    for (size_t i = 0; i < n; i++) d[i] = s[i];
  } else {
    std::memcpy(d, s, n);
  }
}

// How appendEscaped treats each byte: copied as is, replaced by its entity, or looked at as
// the start of a UTF-8 sequence or a control character.
enum ByteClass : uint8_t {
  kPlain,
  kEntity,
  kDecode,
};
struct ByteClasses {
  uint8_t of[256] = {};
  constexpr ByteClasses() {
    for (int b = 0; b < 256; b++) of[b] = b < 0x20 || b >= 0x80 ? kDecode : kPlain;
    for (unsigned char c : {'&', '\'', '<', '>', '"'}) of[c] = kEntity;
  }
};
constexpr ByteClasses kByteClasses;

// Whether `s` is all bytes that appendEscaped copies as they are.
bool plain(std::string_view s) {
  for (char c : s) {
    if (kByteClasses.of[static_cast<uint8_t>(c)] != kPlain) return false;
  }
  return true;
}

}  // namespace

void appendEscaped(std::string& out, std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    // Most of a picture's text (numbers, colours, names) is plain ASCII: copy it a run at a time.
    size_t run = i;
    while (run < s.size() && kByteClasses.of[static_cast<uint8_t>(s[run])] == kPlain) run++;
    if (run > i) {
      out.append(s.data() + i, run - i);
      i = run;
      if (i == s.size()) break;
    }
    if (kByteClasses.of[static_cast<uint8_t>(s[i])] == kEntity) {
      out += text::HTMLEntity(s[i]);
      i++;
      continue;
    }
    const text::Rune rune = text::DecodeUTF8(s.substr(i));
    const uint32_t cp = rune.value;
    const size_t n = rune.size;
    if (n == 0 || !xmlChar(cp)) {
      out += kReplacement;
      i += n == 0 ? 1 : n;
      continue;
    }
    out.append(s.substr(i, n));
    i += n;
  }
}

char* putNumber(char* p, double v) { return putNum(p, v); }

void appendNum(std::string& out, double v) {
  char buf[kNumRoom];
  out.append(buf, static_cast<size_t>(putNum(buf, v) - buf));
}

std::string num(double v) { return rounded(v, 2, 15); }

int tickDecimals(double step) {
  if (std::isfinite(step) && step > 0 && step < 1) {
    return static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  }
  return 0;
}

std::string tickLabelWith(double v, int decimals) {
  if (decimals > 12) {
    char buf[kNumRoom];
    return std::string(buf, text::WriteGeneral(buf, std::isfinite(v) ? v : 0.0, 3));
  }
  return rounded(v, decimals, 6);
}

std::string tickLabel(double v, double step) { return tickLabelWith(v, tickDecimals(step)); }

std::string valueLabel(double v) { return rounded(v, 2, 6); }

void appendHex(std::string& out, const Color& c) {
  char buf[7];
  out.append(buf, putHex(buf, c));
}

std::string hex(const Color& c) {
  std::string out;
  appendHex(out, c);
  return out;
}

inline void Element::put(std::string_view s) {
  if (len_ + s.size() <= sizeof buf_) {
    copySmall(buf_ + len_, s.data(), s.size());
    len_ += s.size();
    return;
  }
  flush();
  if (s.size() > sizeof buf_) {
    out_ += s;
    return;
  }
  std::memcpy(buf_, s.data(), s.size());
  len_ = s.size();
}

Element::Element(std::string& out, const char* tag, size_t tagLen) : out_(out), tag_(tag, tagLen) {
  buf_[0] = '<';
  len_ = 1;
  put(tag_);
}

void Element::flush() {
  out_.append(buf_, len_);
  len_ = 0;
}

bool Element::fitAttr(std::string_view name, std::string_view value) {
  const size_t n = name.size() + value.size() + 4;
  if (len_ + n > sizeof buf_) {
    flush();
    if (n > sizeof buf_) return false;
  }
  char* p = buf_ + len_;
  *p++ = ' ';
  copySmall(p, name.data(), name.size());
  p += name.size();
  *p++ = '=';
  *p++ = '"';
  copySmall(p, value.data(), value.size());
  p += value.size();
  *p++ = '"';
  len_ = static_cast<size_t>(p - buf_);
  return true;
}

Element& Element::attrText(const char* nameText, size_t nameLen, const char* valueText, size_t valueLen) {
  const std::string_view name(nameText, nameLen);
  const std::string_view value(valueText, valueLen);
  const bool isPlain = plain(value);
  if (isPlain && fitAttr(name, value)) return *this;
  put(" ");
  put(name);
  put("=\"");
  if (isPlain) {
    put(value);
  } else {
    flush();
    appendEscaped(out_, value);
  }
  put("\"");
  return *this;
}

Element& Element::attrRaw(const char* nameText, size_t nameLen, const char* valueText, size_t valueLen) {
  const std::string_view name(nameText, nameLen);
  const std::string_view value(valueText, valueLen);
  if (fitAttr(name, value)) return *this;
  put(" ");
  put(name);
  put("=\"");
  put(value);
  put("\"");
  return *this;
}

// Numbers and colours are written without the escaping scan: they never hold a byte that needs
// it, and a picture has hundreds of them.
Element& Element::attrNumber(const char* nameText, size_t nameLen, double value) {
  const std::string_view name(nameText, nameLen);
  const size_t room = name.size() + 4 + kNumRoom;
  reserve(room);
  if (len_ + room > sizeof buf_) {  // a name longer than the buffer
    put(" ");
    put(name);
    put("=\"");
    char num[kNumRoom];
    put(std::string_view(num, static_cast<size_t>(putNum(num, value) - num)));
    put("\"");
    return *this;
  }
  char* p = buf_ + len_;
  *p++ = ' ';
  copySmall(p, name.data(), name.size());
  p += name.size();
  *p++ = '=';
  *p++ = '"';
  p = putNum(p, value);
  *p++ = '"';
  len_ = static_cast<size_t>(p - buf_);
  return *this;
}

Element& Element::paintColor(const char* nameText, size_t nameLen, const Color& c) {
  const std::string_view name(nameText, nameLen);
#if defined(__wasm__)
  // The browser build keeps the smaller form: its size counts there.
  char color[7];
  attrRaw(nameText, nameLen, color, putHex(color, c));
#else
  // ` name="#rrggbb"` straight into the buffer: nearly every element has a colour.
  const size_t n = nameLen + 11;
  if (len_ + n > sizeof buf_) flush();
  if (n <= sizeof buf_) {
    char* p = buf_ + len_;
    *p++ = ' ';
    copySmall(p, nameText, nameLen);
    p += nameLen;
    *p++ = '=';
    *p++ = '"';
    p += putHex(p, c);
    *p++ = '"';
    len_ = static_cast<size_t>(p - buf_);
  } else {
    char color[7];
    attrRaw(nameText, nameLen, color, putHex(color, c));
  }
#endif
  if (c.A != 255) {
    const std::string opacity = std::string(name) + "-opacity";
    attrNumber(opacity.data(), opacity.size(), c.A / 255.0);
  }
  return *this;
}

void Element::close() {
  put("/>");
  flush();
}

void Element::text(std::string_view content) {
  const size_t n = content.size() + 2 * tag_.size() + 4;  // with room for the end tag
  if (plain(content) && len_ + n <= sizeof buf_) {
    char* p = buf_ + len_;
    *p++ = '>';
    copySmall(p, content.data(), content.size());
    p += content.size();
    *p++ = '<';
    *p++ = '/';
    copySmall(p, tag_.data(), tag_.size());
    p += tag_.size();
    *p++ = '>';
    len_ = static_cast<size_t>(p - buf_);
    flush();
    return;
  }
  put(">");
  flush();
  appendEscaped(out_, content);
  end(out_, tag_);
}

void Element::open() {
  put(">");
  flush();
}

void end(std::string& out, std::string_view tag) {
  char buf[64];
  if (tag.size() + 3 > sizeof buf) {
    out += "</";
    out += tag;
    out += '>';
    return;
  }
  buf[0] = '<';
  buf[1] = '/';
  std::memcpy(buf + 2, tag.data(), tag.size());
  buf[tag.size() + 2] = '>';
  out.append(buf, tag.size() + 3);
}

}  // namespace vorn::chart::internal
