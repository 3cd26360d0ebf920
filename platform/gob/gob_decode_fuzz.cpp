// libFuzzer target: any byte string fed to the decoder, for the record shapes the system
// decodes from outside (quote lists, server-component requests and responses) and for a
// record with every supported field type. A crash, a sanitizer report or a runaway allocation
// is a bug; an error result is the expected outcome for most inputs.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/gob/gob.hpp"
#include "platform/record/testing/records.hpp"

namespace {

using vorn::record::F;

using ::vorn::record::testing::Quote;
using ::vorn::record::testing::SNode;

struct Everything {
  bool B = false;
  int64_t I = 0;
  int8_t I8 = 0;
  uint64_t U = 0;
  double D = 0;
  std::string S;
  std::vector<uint8_t> By;
  std::vector<std::vector<uint8_t>> State;
  std::vector<std::string> List;
  std::map<std::string, std::string> Attrs;
  std::optional<SNode> Tree;
  std::vector<Quote> Quotes;
  static constexpr const char* vornName = "Everything";
  static constexpr auto vornFields() {
    return std::make_tuple(F("B", &Everything::B), F("I", &Everything::I), F("I8", &Everything::I8), F("U", &Everything::U),
                           F("D", &Everything::D), F("S", &Everything::S), F("By", &Everything::By),
                           F("State", &Everything::State), F("List", &Everything::List), F("Attrs", &Everything::Attrs),
                           F("Tree", &Everything::Tree), F("Quotes", &Everything::Quotes));
  }
};

template <class T>
void decodeAll(std::string_view in) {
  vorn::gob::Decoder d(in);
  for (int i = 0; i < 4; i++) {
    T v{};
    if (d.Decode(v).failed()) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  decodeAll<std::vector<Quote>>(in);
  decodeAll<SNode>(in);
  decodeAll<Everything>(in);
  decodeAll<int64_t>(in);
  return 0;
}
