// Number and byte-string text for the encoder.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/json/internal/view.hpp"
#include "platform/text/decimal.hpp"
#include "platform/text/float_text.hpp"

namespace vorn::json::internal {

bool appendFloat(std::string& out, double v, int bits) {
  if (!std::isfinite(v)) return false;
  if (v == 0) {
    out += std::signbit(v) ? "-0" : "0";
    return true;
  }
  const double a = std::fabs(v);
  const text::ShortestDecimal shortest = bits == 32 ? text::Shortest(static_cast<float>(a)) : text::Shortest(a);
  const std::string_view digits = shortest.view();
  const int exp = shortest.exp10;
  if (v < 0) out += '-';
  // Plain decimal for magnitudes in [1e-6, 1e21), exponent form outside, as the standard
  // encoding does (comparing in the field's own precision); a negative exponent loses its
  // leading zero ("1e-7"), a positive one keeps two digits ("1e+21").
  const bool expForm = bits == 32
                           ? (static_cast<float>(a) < 1e-6f || static_cast<float>(a) >= 1e21f)
                           : (a < 1e-6 || a >= 1e21);
  if (expForm) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits.substr(1));
    }
    if (exp < 0) {
      out += "e-";
      text::AppendDecimal(out, -exp);
    } else {
      out += exp < 10 ? "e+0" : "e+";
      text::AppendDecimal(out, exp);
    }
    return true;
  }
  const int n = static_cast<int>(digits.size());
  if (exp < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exp - 1), '0');
    out += digits;
  } else if (exp + 1 >= n) {
    out += digits;
    out.append(static_cast<std::size_t>(exp + 1 - n), '0');
  } else {
    out.append(digits.substr(0, static_cast<std::size_t>(exp + 1)));
    out += '.';
    out.append(digits.substr(static_cast<std::size_t>(exp + 1)));
  }
  return true;
}

namespace {
const char b64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int b64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

void appendBase64(std::string& out, const std::uint8_t* p, std::size_t n) {
  // Grown geometrically, like AppendString: an exact reserve per call is quadratic under libc++.
  const std::size_t need = out.size() + (n + 2) / 3 * 4;
  if (need > out.capacity()) out.reserve(std::max(need, 2 * out.capacity()));
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const std::uint32_t w = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
    out += b64[w >> 18];
    out += b64[(w >> 12) & 63];
    out += b64[(w >> 6) & 63];
    out += b64[w & 63];
  }
  if (n - i == 1) {
    const std::uint32_t w = p[i] << 16;
    out += b64[w >> 18];
    out += b64[(w >> 12) & 63];
    out += "==";
  } else if (n - i == 2) {
    const std::uint32_t w = (p[i] << 16) | (p[i + 1] << 8);
    out += b64[w >> 18];
    out += b64[(w >> 12) & 63];
    out += b64[(w >> 6) & 63];
    out += '=';
  }
}

// Strict standard Base64 with padding; carriage returns and line feeds are skipped, as the
// standard decoding of byte strings does.
bool decodeBase64(std::string_view s, std::string& bytes) {
  std::uint32_t acc = 0;
  int have = 0;  // sextets in acc
  std::size_t pad = 0;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\r' || c == '\n') continue;
    if (c == '=') {
      ++pad;
      continue;
    }
    if (pad != 0) return false;  // data after padding
    const int v = b64Value(c);
    if (v < 0) return false;
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    if (++have == 4) {
      bytes += static_cast<char>(acc >> 16);
      bytes += static_cast<char>((acc >> 8) & 0xFF);
      bytes += static_cast<char>(acc & 0xFF);
      acc = 0;
      have = 0;
    }
  }
  if (have == 0) return pad == 0;
  if (have == 1) return false;
  if (have == 2) {
    if (pad != 2 || (acc & 0xF) != 0) return false;
    bytes += static_cast<char>(acc >> 4);
    return true;
  }
  // have == 3
  if (pad != 1 || (acc & 0x3) != 0) return false;
  bytes += static_cast<char>(acc >> 10);
  bytes += static_cast<char>((acc >> 2) & 0xFF);
  return true;
}

}  // namespace vorn::json::internal
