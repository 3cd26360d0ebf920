// Restores signals of the value types the application keeps from arbitrary bytes, as a posted
// server-component state would. Whatever the bytes, restoring must not crash, and the state
// must settle at once: restoring a snapshot gives back exactly that snapshot.
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "platform/record/record.hpp"
#include "platform/record/testing/records.hpp"
#include "vdom/signal.hpp"

namespace {

using ::vorn::record::testing::clickPoint;
using ::vorn::record::testing::Quote;
using ::vorn::record::testing::repoInfo;

// Every cell takes the same entry, so each value type sees every input.
std::vector<std::string> restoreAll(const std::vector<std::string>& state) {
  auto c = vorn::vdom::BeginCollect(state);
  auto a = vorn::vdom::NewSignal<int64_t>(1);
  auto b = vorn::vdom::NewSignal<bool>(true);
  auto s = vorn::vdom::NewSignal<std::string>("s");
  auto l = vorn::vdom::NewSignal<std::vector<std::string>>({"l"});
  auto p = vorn::vdom::NewSignal<std::vector<clickPoint>>({});
  auto q = vorn::vdom::NewSignal<std::vector<Quote>>({});
  auto r = vorn::vdom::NewSignal<repoInfo>({});
  vorn::vdom::EndCollect();
  return c->Snapshot();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string entry(reinterpret_cast<const char*>(data), size);
  const auto first = restoreAll(std::vector<std::string>(7, entry));
  if (first.size() != 7) __builtin_trap();
  const auto second = restoreAll(first);
  if (second != first) __builtin_trap();
  return 0;
}
