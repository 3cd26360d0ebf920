#include "platform/chart/internal/svg.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/text/decimal.hpp"
#include "platform/text/html_escape.hpp"
#include "platform/text/utf8.hpp"

namespace vorn::chart::internal {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool xmlChar(uint32_t cp) {
  if (cp < 0x20) return cp == '\t' || cp == '\n' || cp == '\r';
  return cp != 0xFFFE && cp != 0xFFFF;
}

// snprintf writes the locale's decimal point; SVG needs ".". Any run of bytes that cannot be
// part of a C-locale number is the decimal point of some locale (possibly several bytes long).
std::string withDot(const char* formatted) {
  std::string out;
  bool inRun = false;
  for (const char* p = formatted; *p; p++) {
    const char c = *p;
    const bool numeric = (c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e' || c == 'E';
    if (numeric) {
      out += c;
      inRun = false;
    } else if (!inRun) {
      out += '.';
      inRun = true;
    }
  }
  return out;
}

// `n` / 10^decimals written as a decimal number, without trailing zeros and without "-0".
std::string fixed(int64_t n, int decimals) {
  if (n == 0) return "0";
  const bool negative = n < 0;
  uint64_t u = negative ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  std::string digits;
  text::AppendUnsignedDecimal(digits, u);
  if (static_cast<int>(digits.size()) <= decimals) {
    digits.insert(0, static_cast<size_t>(decimals + 1 - static_cast<int>(digits.size())), '0');
  }
  std::string intPart = digits.substr(0, digits.size() - static_cast<size_t>(decimals));
  std::string frac = digits.substr(digits.size() - static_cast<size_t>(decimals));
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  std::string out = negative ? "-" : "";
  out += intPart;
  if (!frac.empty()) out += "." + frac;
  return out;
}

// v rounded to `decimals` places, or the general "%g" form when that does not fit an int64.
std::string rounded(double v, int decimals, int generalPrecision) {
  if (!std::isfinite(v)) return "0";
  const double scaled = v * std::pow(10.0, decimals);
  if (std::fabs(scaled) < 9e15) return fixed(std::llround(scaled), decimals);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*g", generalPrecision, v);
  return withDot(buf);
}

}  // namespace

void appendEscaped(std::string& out, std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const text::Rune rune = text::DecodeUTF8(s.substr(i));
    const uint32_t cp = rune.value;
    const size_t n = rune.size;
    if (n == 0 || !xmlChar(cp)) {
      out += kReplacement;
      i += n == 0 ? 1 : n;
      continue;
    }
    const std::string_view entity = n == 1 ? text::HTMLEntity(s[i]) : std::string_view();
    if (entity.empty()) {
      out.append(s.substr(i, n));
    } else {
      out += entity;
    }
    i += n;
  }
}

std::string num(double v) { return rounded(v, 2, 15); }

std::string tickLabel(double v, double step) {
  int decimals = 0;
  if (std::isfinite(step) && step > 0 && step < 1) {
    decimals = static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  }
  if (decimals > 12) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3g", std::isfinite(v) ? v : 0.0);
    return withDot(buf);
  }
  return rounded(v, decimals, 6);
}

std::string valueLabel(double v) { return rounded(v, 2, 6); }

std::string hex(const Color& c) {
  static const char digits[] = "0123456789abcdef";
  std::string out = "#";
  for (uint8_t x : {c.R, c.G, c.B}) {
    out += digits[x >> 4];
    out += digits[x & 15];
  }
  return out;
}

Element::Element(std::string& out, const char* tag) : out_(out), tag_(tag) {
  out_ += '<';
  out_ += tag_;
}

Element& Element::attr(const char* name, std::string_view value) {
  out_ += ' ';
  out_ += name;
  out_ += "=\"";
  appendEscaped(out_, value);
  out_ += '"';
  return *this;
}

Element& Element::attr(const char* name, double value) { return attr(name, num(value)); }

Element& Element::paint(const char* name, const Color& c) {
  attr(name, hex(c));
  if (c.A != 255) attr((std::string(name) + "-opacity").c_str(), c.A / 255.0);
  return *this;
}

void Element::close() { out_ += "/>"; }

void Element::text(std::string_view content) {
  out_ += '>';
  appendEscaped(out_, content);
  end(out_, tag_);
}

void Element::open() { out_ += '>'; }

void end(std::string& out, const char* tag) {
  out += "</";
  out += tag;
  out += '>';
}

}  // namespace vorn::chart::internal
