#include "platform/http/http_date.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace vorn::http {
namespace {

std::string libcFormat(int64_t t) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[tm.tm_wday],
                tm.tm_mday, months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                tm.tm_sec);
  return buf;
}

// The formatter does its own calendar arithmetic; the C library's is the reference, across
// leap days, century rules, the epoch and instants before it.
TEST(HttpDate, FormatsAsTheCLibraryDoes) {
  const int64_t fixed[] = {0, -1, 86399, 86400, 951782400,
                           951868799, 4107542400, -2208988800, 253402300799, -62135596800,
                           1735689599, 1798761600};
  for (int64_t t : fixed) EXPECT_EQ(FormatHTTPDate(t), libcFormat(t)) << t;
  // Every 7 hours and 13 seconds from 1800 to 2300: every weekday, month end and leap rule.
  for (int64_t t = -5364662400; t < 10413792000; t += 7 * 3600 + 13) {
    ASSERT_EQ(FormatHTTPDate(t), libcFormat(t)) << t;
  }
}

TEST(HttpDate, RoundTrips) {
  for (int64_t t : {int64_t{0}, int64_t{784111777}, int64_t{1798761600}}) {
    EXPECT_EQ(ParseHTTPDate(FormatHTTPDate(t)), t);
  }
}

}  // namespace
}  // namespace vorn::http
