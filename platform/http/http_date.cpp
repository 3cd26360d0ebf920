#include "platform/http/http_date.hpp"

#include <array>
#include <cstdio>
#include <ctime>

namespace vorn::http {

namespace {

constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 7> kLongDays = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A small cursor over the text; every reader fails softly so one bad byte rejects the date.
struct cursor {
  std::string_view s;
  size_t i = 0;
  bool ok = true;

  bool lit(std::string_view want) {
    if (!ok || s.substr(i, want.size()) != want) return ok = false;
    i += want.size();
    return true;
  }
  // Exactly `width` digits; a leading space counts as a zero when `spacePad` (asctime's day).
  int num(int width, bool spacePad = false) {
    if (!ok || i + width > s.size()) return ok = false, 0;
    int v = 0;
    for (int k = 0; k < width; ++k) {
      char c = s[i + k];
      if (spacePad && k == 0 && c == ' ') continue;
      if (c < '0' || c > '9') return ok = false, 0;
      v = v * 10 + (c - '0');
    }
    i += width;
    return v;
  }
  template <size_t N>
  int word(const std::array<const char*, N>& names) {
    if (!ok) return 0;
    for (size_t k = 0; k < N; ++k) {
      std::string_view n = names[k];
      if (s.substr(i, n.size()) == n) {
        i += n.size();
        return static_cast<int>(k);
      }
    }
    ok = false;
    return 0;
  }
  bool done() const { return ok && i == s.size(); }
};

std::optional<int64_t> toUnix(int year, int month, int day, int h, int m, int sec) {
  if (day < 1 || day > 31 || h > 23 || m > 59 || sec > 60) return std::nullopt;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month;
  tm.tm_mday = day;
  tm.tm_hour = h;
  tm.tm_min = m;
  tm.tm_sec = sec;
  int64_t t = timegm(&tm);
  // timegm normalises 31 Feb into March; a date that moved was not a real date.
  if (tm.tm_mday != day || tm.tm_mon != month) return std::nullopt;
  return t;
}

std::optional<int64_t> imfFixdate(std::string_view s) {
  cursor c{s};
  c.word(kDays);
  c.lit(", ");
  int day = c.num(2);
  c.lit(" ");
  int mon = c.word(kMonths);
  c.lit(" ");
  int year = c.num(4);
  c.lit(" ");
  int h = c.num(2);
  c.lit(":");
  int m = c.num(2);
  c.lit(":");
  int sec = c.num(2);
  c.lit(" GMT");
  if (!c.done()) return std::nullopt;
  return toUnix(year, mon, day, h, m, sec);
}

std::optional<int64_t> rfc850(std::string_view s) {
  cursor c{s};
  c.word(kLongDays);
  c.lit(", ");
  int day = c.num(2);
  c.lit("-");
  int mon = c.word(kMonths);
  c.lit("-");
  int yy = c.num(2);
  c.lit(" ");
  int h = c.num(2);
  c.lit(":");
  int m = c.num(2);
  c.lit(":");
  int sec = c.num(2);
  c.lit(" GMT");
  if (!c.done()) return std::nullopt;
  // Two-digit years pivot the way Go's and most servers' parsers do: 69..99 are the 1900s.
  int year = yy >= 69 ? 1900 + yy : 2000 + yy;
  return toUnix(year, mon, day, h, m, sec);
}

std::optional<int64_t> asctime(std::string_view s) {
  cursor c{s};
  c.word(kDays);
  c.lit(" ");
  int mon = c.word(kMonths);
  c.lit(" ");
  int day = c.num(2, true);
  c.lit(" ");
  int h = c.num(2);
  c.lit(":");
  int m = c.num(2);
  c.lit(":");
  int sec = c.num(2);
  c.lit(" ");
  int year = c.num(4);
  if (!c.done()) return std::nullopt;
  return toUnix(year, mon, day, h, m, sec);
}

// The civil date of a day count since 1970-01-01 (proleptic Gregorian), by the usual
// era arithmetic: exact for every day, and free of gmtime_r, which takes the C library's
// time-zone lock on every call and so serialises the I/O threads that stamp Last-Modified.
struct civil {
  int64_t year;
  int month;  // 1..12
  int day;    // 1..31
};

civil civilFromDays(int64_t z) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;                                       // [0, 146096]
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // [0, 365]
  int64_t mp = (5 * doy + 2) / 153;                                     // [0, 11]
  int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2), month, day};
}

void put2(char* at, int v) {
  at[0] = static_cast<char>('0' + v / 10);
  at[1] = static_cast<char>('0' + v % 10);
}

}  // namespace

std::string FormatHTTPDate(int64_t unixSeconds) {
  int64_t days = unixSeconds >= 0 ? unixSeconds / 86400 : -((-unixSeconds + 86399) / 86400);
  int64_t secs = unixSeconds - days * 86400;
  civil c = civilFromDays(days);
  if (c.year < 0 || c.year > 9999) {
    // Outside what four digits hold: the C library's conversion and printf's widths.
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday],
                  tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                  tm.tm_sec);
    return buf;
  }
  // 1970-01-01 was a Thursday.
  int wday = static_cast<int>(((days % 7) + 11) % 7);
  std::string out = "Sun, 00 Jan 0000 00:00:00 GMT";
  out.replace(0, 3, kDays[wday]);
  put2(&out[5], c.day);
  out.replace(8, 3, kMonths[c.month - 1]);
  put2(&out[12], static_cast<int>(c.year / 100));
  put2(&out[14], static_cast<int>(c.year % 100));
  put2(&out[17], static_cast<int>(secs / 3600));
  put2(&out[20], static_cast<int>(secs / 60 % 60));
  put2(&out[23], static_cast<int>(secs % 60));
  return out;
}

std::optional<int64_t> ParseHTTPDate(std::string_view s) {
  if (auto t = imfFixdate(s)) return t;
  if (auto t = rfc850(s)) return t;
  return asctime(s);
}

}  // namespace vorn::http
