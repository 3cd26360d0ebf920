/*
 * Checks the prefix at fixed times, then captures real logger output and removes the varying
 * timestamps by regex so the rest compares exactly.
 */
#include "platform/log/log.hpp"
#include "platform/log/testing/capture_stderr.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using vorn::log::testing::CaptureStderr;

TEST(Log, PrefixIsLocalDateTime) {
  setenv("TZ", "UTC", 1);
  // localtime_r need not reread TZ itself, so the change is applied here.
  tzset();
  EXPECT_EQ(vorn::log::Prefix(0), "1970/01/01 00:00:00 ");
  EXPECT_EQ(vorn::log::Prefix(1797738223), "2026/12/20 03:43:43 ");
}

TEST(Log, LineFeedAddedOnlyWhenMissing) {
  std::string out = CaptureStderr([] {
    vorn::log::Print("one");
    vorn::log::Print("two\n");
    vorn::log::Print("three\nfour");
    vorn::log::Print("");
  });
  std::regex line(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d )");
  std::string stripped = std::regex_replace(out, line, "");
  // The empty message still yields a line feed, hence the blank last line.
  EXPECT_EQ(stripped, "one\ntwo\nthree\nfour\n\n");
}

TEST(Log, LinesFromManyThreadsStayWhole) {
  std::string out = CaptureStderr([] {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([t] {
        std::string msg(5000, static_cast<char>('a' + t));
        for (int i = 0; i < 50; ++i) vorn::log::Print(msg);
      });
    }
    // Joined inside the body, because standard error is restored once it returns.
    for (auto& th : threads) th.join();
  });
  // One captured letter plus 4999 repeats makes 5000, so an interleaved line would remain in rest.
  std::regex whole(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d ([a-h])\1{4999}\n)");
  std::string rest = std::regex_replace(out, whole, "");
  EXPECT_EQ(rest, "");
}

}  // namespace
