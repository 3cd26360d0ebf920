// The line logger.
//
// Every line goes to standard error as the local date and time ("YYYY/MM/DD HH:MM:SS"), a space
// and the message; a line feed is added when the message does not end in one. There are no
// levels. Safe to call from many threads at once: each line is written whole.
#pragma once

#include <string>
#include <string_view>

namespace vorn::log {

// Writes one message (it may span lines) with the date-time prefix.
void Print(std::string_view message);

// printf-style convenience: vorn::log::Printf("serving %s", dir.c_str()).
void Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The prefix for a given Unix time in seconds, in local time: "2026/12/20 03:43:43 ".
std::string Prefix(long long unixSeconds);

}  // namespace vorn::log
