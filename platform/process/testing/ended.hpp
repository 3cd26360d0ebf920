// Whether a process ran to its end, for tests that check a child does not outlive its owner.
//
//   EXPECT_TRUE(vorn::process::testing::Ended(builderPid)) << "the builder outlived the server";
#pragma once

#include <chrono>
#include <fstream>
#include <string>

#include "platform/process/testing/eventually.hpp"

namespace vorn::process::testing {

// Whether the process `pid` has ended (gone, or a zombie nobody reaped yet), waiting up to ten
// seconds for it.
inline bool Ended(int pid) {
  return Eventually(
      [pid] {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return true;
        // The state follows the command's name, which is in parentheses and may hold any byte.
        size_t close = line.rfind(')');
        return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
      },
      std::chrono::seconds(10));
}

}  // namespace vorn::process::testing
