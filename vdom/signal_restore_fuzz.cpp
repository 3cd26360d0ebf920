// Restores signals of the value types the application keeps from arbitrary bytes, as a posted
// server-component state would. Whatever the bytes, restoring must not crash, and the state
// must settle at once: restoring a snapshot gives back exactly that snapshot.
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "platform/record/record.hpp"
#include "vdom/signal.hpp"

namespace {

struct clickPoint {
  int64_t T = 0;
  int64_t V = 0;
  static constexpr const char* vornName = "clickPoint";
  static constexpr auto vornFields() {
    return std::make_tuple(vorn::record::F("T", &clickPoint::T), vorn::record::F("V", &clickPoint::V));
  }
};

struct Quote {
  std::string Author;
  std::string Text;
  static constexpr const char* vornName = "Quote";
  static constexpr auto vornFields() {
    return std::make_tuple(vorn::record::F("Author", &Quote::Author),
                           vorn::record::F("Text", &Quote::Text));
  }
};

struct repoInfo {
  std::string FullName;
  std::string Description;
  int64_t Stars = 0;
  static constexpr const char* vornName = "repoInfo";
  static constexpr auto vornFields() {
    return std::make_tuple(vorn::record::F("FullName", &repoInfo::FullName, "full_name"),
                           vorn::record::F("Description", &repoInfo::Description, "description"),
                           vorn::record::F("Stars", &repoInfo::Stars, "stargazers_count"));
  }
};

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
