#include "platform/gob/fresh.hpp"

#include "platform/gob/gob.hpp"
#include "platform/record/testing/records.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using vorn::gob::internal::buildsWithoutClearing;
using vorn::record::F;

// Numbers without a member initializer, one with a non-zero initializer, and the standard
// members around them: what a list element must hold when the stream leaves them out.
struct Counted {
  int64_t N;
  bool On;
  double Ratio;
  int64_t Start = 7;
  std::string Name;
  std::vector<std::string> Tags;
  std::map<std::string, std::string> Attrs;
  std::optional<std::string> Note;
  static constexpr const char* vornName = "Counted";
  static constexpr auto vornFields() {
    return std::make_tuple(F("N", &Counted::N), F("On", &Counted::On), F("Ratio", &Counted::Ratio),
                           F("Start", &Counted::Start), F("Name", &Counted::Name), F("Tags", &Counted::Tags),
                           F("Attrs", &Counted::Attrs), F("Note", &Counted::Note));
  }
};

// A member that does not travel: only value-initialization promises it is zero.
struct Unlisted {
  int64_t N;
  int64_t Cache;
  static constexpr const char* vornName = "Unlisted";
  static constexpr auto vornFields() { return std::make_tuple(F("N", &Unlisted::N)); }
};

// A record held by value: its own numbers are not copied by the outer record's fields.
struct Holder {
  Counted Inner;
  static constexpr const char* vornName = "Holder";
  static constexpr auto vornFields() { return std::make_tuple(F("Inner", &Holder::Inner)); }
};

// Not an aggregate: its constructor decides.
struct Built {
  Built() : N(3) {}
  int64_t N;
  static constexpr const char* vornName = "Built";
  static constexpr auto vornFields() { return std::make_tuple(F("N", &Built::N)); }
};

static_assert(buildsWithoutClearing<Counted>());
static_assert(buildsWithoutClearing<vorn::record::testing::SNode>());
static_assert(buildsWithoutClearing<vorn::record::testing::Quote>());
static_assert(!buildsWithoutClearing<Unlisted>());
static_assert(!buildsWithoutClearing<Holder>());
static_assert(!buildsWithoutClearing<Built>());
static_assert(!buildsWithoutClearing<std::string>());

TEST(GobFresh, ElementsHoldTheValuesOfValueInitializationWhateverTheStorageHeld) {
  // Only Name travels. The list reuses the storage of elements that held other values, so a
  // number left unset would show what was there before.
  std::vector<Counted> sent(3);
  for (size_t i = 0; i < sent.size(); ++i) sent[i].Name = "n" + std::to_string(i);
  for (Counted& c : sent) {
    c.N = 0;
    c.On = false;
    c.Ratio = 0;
    c.Start = 0;  // the zero value is not sent: the receiver keeps its initializer
  }
  const std::string stream = vorn::gob::Encode(sent);

  std::vector<Counted> out(3);
  for (Counted& c : out) {
    c.N = 99;
    c.On = true;
    c.Ratio = 2.5;
    c.Start = 99;
    c.Tags = {"old"};
    c.Attrs = {{"k", "v"}};
    c.Note = "old";
  }
  ASSERT_TRUE(vorn::gob::Decode(stream, out).ok());
  ASSERT_EQ(out.size(), 3u);
  for (size_t i = 0; i < out.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(out[i].N, 0);
    EXPECT_FALSE(out[i].On);
    EXPECT_EQ(out[i].Ratio, 0);
    EXPECT_EQ(out[i].Start, 7);
    EXPECT_EQ(out[i].Name, "n" + std::to_string(i));
    EXPECT_TRUE(out[i].Tags.empty());
    EXPECT_TRUE(out[i].Attrs.empty());
    EXPECT_FALSE(out[i].Note.has_value());
  }
}

TEST(GobFresh, OtherRecordsAreValueInitialized) {
  std::vector<Unlisted> u = {{.N = 0, .Cache = 0}, {.N = 5, .Cache = 0}};
  std::vector<Unlisted> uOut = {{.N = 99, .Cache = 99}, {.N = 99, .Cache = 99}};
  ASSERT_TRUE(vorn::gob::Decode(vorn::gob::Encode(u), uOut).ok());
  ASSERT_EQ(uOut.size(), 2u);
  EXPECT_EQ(uOut[0].N, 0);
  EXPECT_EQ(uOut[0].Cache, 0);
  EXPECT_EQ(uOut[1].N, 5);
  EXPECT_EQ(uOut[1].Cache, 0);

  std::vector<Built> b(2);
  b[0].N = 0;
  std::vector<Built> bOut(2);
  bOut[0].N = 99;
  ASSERT_TRUE(vorn::gob::Decode(vorn::gob::Encode(b), bOut).ok());
  ASSERT_EQ(bOut.size(), 2u);
  EXPECT_EQ(bOut[0].N, 3);  // its constructor's value: a zero is not sent
  EXPECT_EQ(bOut[1].N, 3);
}

}  // namespace
