// libFuzzer target: any posted body, through the whole server-component endpoint with the
// test components registered. Answers other than a crash, a hang or a sanitizer report are
// all acceptable; most inputs are 400s.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rsc/endpoint.hpp"
#include "rsc/testing/test_components.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool registered = [] {
    vorn::rsc::testing::registerAll();
    return true;
  }();
  (void)registered;
  (void)vorn::rsc::answer(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
