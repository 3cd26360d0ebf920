/*
 * Pins down the JSON codec by comparing exact text, values and error messages. Most tests are
 * tables of cases run through one loop: a value is encoded and compared byte for byte, or text is
 * decoded and both the returned error and the target are checked. Targets are often filled with a
 * marker value first, so that a decode that wrote nothing can be told from one that wrote zero.
 * The encoding tests also decode their own output, which ties the two directions together. The
 * last tests cover refused text and the size and depth limits, where the target has to keep what
 * it held.
 */
#include "platform/json/json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/record/record.hpp"
#include "platform/record/testing/records.hpp"
#include "platform/text/testing/decimal_comma_locale.hpp"

namespace vorn::json {
namespace {

using ::vorn::record::testing::Quote;
using ::vorn::record::testing::repoInfo;

// Every field kind the records use, including recursion.
struct tree {
  std::string Name;
  // Unsigned, so values above the int64 maximum go through the separate unsigned branches of the
  // encoder and decoder.
  uint64_t Big = 0;
  // The one field here whose JSON name differs from its C++ name: it travels as "ratio".
  double Ratio = 0;
  bool On = false;
  // The inner type is a byte string to the codec, so this is a list of Base64 strings and not a
  // list of number lists.
  std::vector<std::vector<uint8_t>> Blobs;
  std::map<std::string, std::string> Attrs;
  std::optional<int64_t> Maybe;
  // A vector may be declared while its element type is still incomplete; holding a tree, or an
  // optional of one, directly would not compile here.
  std::vector<tree> Kids;
  bool operator==(const tree&) const = default;
  static constexpr const char* vornName = "tree";
  // The order of this tuple is the order of the members in the encoded object, so moving an entry
  // changes the text expected in the Encode test below.
  static constexpr auto vornFields() {
    return std::make_tuple(record::F("Name", &tree::Name), record::F("Big", &tree::Big),
                           record::F("Ratio", &tree::Ratio, "ratio"), record::F("On", &tree::On),
                           record::F("Blobs", &tree::Blobs), record::F("Attrs", &tree::Attrs),
                           record::F("Maybe", &tree::Maybe), record::F("Kids", &tree::Kids));
  }
};

TEST(AppendString, EscapesEveryClass) {
  struct tc {
    const char* name;
    std::string in;
    std::string want;  // without the surrounding quotes
  };
  const std::vector<tc> cases = {
      {"empty", "", ""},
      {"plain ASCII and DEL", "abc XYZ 019 ~\x7f", "abc XYZ 019 ~\x7f"},
      {"quote and backslash", "\"\\", R"(\"\\)"},
      {"short escapes", "\b\f\n\r\t", R"(\b\f\n\r\t)"},
      {"other controls in lower-case hex", std::string("\x00\x01\x0b\x1f", 4),
       R"(\u0000\u0001\u000b\u001f)"},
      {"HTML specials", "<a href='x'>&</a>", R"(\u003ca href='x'\u003e\u0026\u003c/a\u003e)"},
      {"line and paragraph separators",
       "a\xe2\x80\xa8"
       "b\xe2\x80\xa9",
       R"(a\u2028b\u2029)"},
      {"neighbours of the separators pass", "\xe2\x80\xa7\xe2\x80\xaa", "\xe2\x80\xa7\xe2\x80\xaa"},
      {"valid multi-byte text passes", "é → − ★ 😀", "é → − ★ 😀"},
      {"lone continuation and invalid lead bytes",
       "a\x80"
       "b\xff"
       "c\xc0\xaf",
       R"(a\ufffdb\ufffdc\ufffd\ufffd)"},
      {"truncated sequence, one replacement per byte", "x\xe2\x80", R"(x\ufffd\ufffd)"},
      {"encoded surrogate", "\xed\xa0\x80", R"(\ufffd\ufffd\ufffd)"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", R"(\ufffd\ufffd\ufffd\ufffd)"},
      {"overlong three-byte form", "\xe0\x80\xaf", R"(\ufffd\ufffd\ufffd)"},
      {"invalid byte then a valid sequence", "\xe2\xe2\x82\xac", R"(\ufffd€)"},
  };
  // The case name is printed with each failure, since the raw bytes of the input may not be
  // readable.
  for (const auto& c : cases) {
    // Starting from text that is already there shows that the string is appended and the old
    // content kept.
    std::string out = "prefix:";
    AppendString(out, c.in);
    EXPECT_EQ(out, "prefix:\"" + c.want + "\"") << c.name;
    // The text parses back to the input, apart from replaced invalid bytes.
    std::string back = "unchanged";
    // The target starts non-empty, so the empty case also proves that decoding clears a string
    // before filling it.
    ASSERT_TRUE(Decode(String(c.in), back).ok()) << c.name;
    std::string fixed;
    internal::appendValidUTF8(fixed, c.in);
    // Invalid bytes do not survive the round trip, so the comparison is with the repaired input:
    // "x\xe2\x80" comes back as x followed by two U+FFFD, one for each stray byte.
    EXPECT_EQ(back, fixed) << c.name;
  }
}

TEST(Encode, ValuesInTheStandardForm) {
  // ASSERT macros return void and cannot be used in a lambda that returns a string. EXPECT is used
  // instead, and the fallback text avoids reading a value out of a failed result.
  auto enc = [](const auto& v) {
    auto r = Encode(v);
    EXPECT_TRUE(r.ok());
    return r.ok() ? *r : std::string("<error>");
  };
  EXPECT_EQ(enc(int64_t{0}), "0");
  EXPECT_EQ(enc(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(enc(std::numeric_limits<int64_t>::max()), "9223372036854775807");
  // This value does not fit an int64, so a cast to the signed type on the way would print -1.
  EXPECT_EQ(enc(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(enc(true), "true");
  EXPECT_EQ(enc(std::vector<std::string>{}), "[]");
  EXPECT_EQ(enc(std::vector<std::string>{"a", "<"}), R"(["a","\u003c"])");
  // The map sorts by byte value, whatever the insertion order: B is 0x42, a is 0x61 and b is 0x62.
  // Sorting uses the raw key, before & is escaped.
  EXPECT_EQ(enc(std::map<std::string, std::string>{{"b", "1"}, {"B", "2"}, {"a&", "3"}}),
            R"({"B":"2","a\u0026":"3","b":"1"})");
  EXPECT_EQ(enc(std::optional<int64_t>()), "null");
  EXPECT_EQ(enc(std::optional<int64_t>(3)), "3");
  // An empty byte string is "" and not [], because the encoder tests for byte strings before it
  // tests for vectors in general.
  EXPECT_EQ(enc(std::vector<uint8_t>{}), R"("")");
  // One byte gives two Base64 digits and two pads: 0xff splits into 111111 (63, "/") and 11 filled
  // up with zeros to 110000 (48, "w").
  EXPECT_EQ(enc(std::vector<uint8_t>{0xff}), R"("/w==")");
  EXPECT_EQ(enc(std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e'}), R"("YWJjZGU=")");
  // The empty description is still written; the encoder does not leave out fields at their zero
  // value.
  EXPECT_EQ(enc(repoInfo{"golang/go", "", 7}),
            R"({"full_name":"golang/go","description":"","stargazers_count":7})");
  EXPECT_EQ(enc(std::vector<Quote>{{"A", "B"}}), R"([{"Author":"A","Text":"B"}])");
  tree t;
  t.Kids.push_back(tree{});
  // The child has a value where the parent has none, so one text covers both the null and the
  // filled form of an optional.
  t.Kids[0].Maybe = -1;
  EXPECT_EQ(enc(t),
            R"({"Name":"","Big":0,"ratio":0,"On":false,"Blobs":[],"Attrs":{},"Maybe":null,"Kids":[)"
            R"({"Name":"","Big":0,"ratio":0,"On":false,"Blobs":[],"Attrs":{},"Maybe":-1,"Kids":[]}]})");
}

TEST(Encode, FloatingPoint) {
  struct tc {
    double v;
    const char* want;
  };
  // The pairs around 1e20 and 1e21, and around 1e-6 and 1e-7, fix where the output changes from
  // plain digits to an exponent.
  const std::vector<tc> cases = {
      {1, "1"},
      {-0.0, "-0"},
      {0.1, "0.1"},
      {1.5, "1.5"},
      {-2.25, "-2.25"},
      {123456789, "123456789"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1.5e300, "1.5e+300"},
      {1e-6, "0.000001"},
      {1e-7, "1e-7"},
      {1.25e-10, "1.25e-10"},
      {0.30000000000000004, "0.30000000000000004"},
      {5e-324, "5e-324"},
      // Powers of two: the rounding interval is narrower below, so the shortest form is not
      // always the correctly rounded one of its length.
      {0x1p710, "5.386379163185535e+213"},
      {0x1p122, "5.316911983139664e+36"},
      {0x1p-140, "7.174648137343064e-43"},
  };
  for (const auto& c : cases) {
    auto r = Encode(c.v);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, c.want) << c.want;
    double back = 42;
    ASSERT_TRUE(Decode(*r, back).ok()) << c.want;
    // Exact equality is intended, as the shortest text must read back as the same double. It does
    // not tell -0 from 0; the text comparison above does that.
    EXPECT_EQ(back, c.v) << c.want;
  }
  // Widened to double, 0.1f is about 0.10000000149. The encoder passes 32 as the bit count for a
  // float, so that digits are chosen to identify the float and not the widened value.
  EXPECT_EQ(*Encode(0.1f), "0.1") << "float32 fields use their own shortest form";
  EXPECT_EQ(*Encode(0x1p-140f), "7.17e-43");
  // As a double, 1e-6f is about 9.99999997e-7, just under 1e-6, so comparing it with the double
  // bound would pick the exponent form.
  EXPECT_EQ(*Encode(1e-6f), "0.000001") << "the plain-form bounds compare as float32";
  EXPECT_EQ(*Encode(1e21f), "1e+21");
  EXPECT_FALSE(Encode(std::nan("")).ok());
  // The error is found on an element and reaches the caller through the one Error reference handed
  // down the recursion.
  EXPECT_FALSE(Encode(std::vector<double>{1, INFINITY}).ok());
}

// Number text is the same whatever the process locale: under one with a decimal comma, printf
// writes 3.25 as "3,25" and strtod stops reading "3.25" at the '.'.
TEST(Encode, NumbersIgnoreTheProcessLocale) {
  // Has to run before the checks below, which mean something only under a decimal comma.
  ASSERT_EQ(text::testing::UseDecimalCommaLocale(), "");
  const std::vector<std::pair<double, const char*>> cases = {
      {3.25, "3.25"},
      {-0.5, "-0.5"},
      {1.25e-10, "1.25e-10"},
      {1.5e300, "1.5e+300"},
      {0x1p710, "5.386379163185535e+213"},
      {0.30000000000000004, "0.30000000000000004"},
  };
  for (const auto& [v, want] : cases) {
    EXPECT_EQ(*Encode(v), want);
    double back = 42;
    ASSERT_TRUE(Decode(want, back).ok()) << want;
    EXPECT_EQ(back, v) << want;
  }
  std::vector<double> list;
  ASSERT_TRUE(Decode("[26.25, 1.5e3, -0.125]", list).ok());
  EXPECT_EQ(list, (std::vector<double>{26.25, 1500, -0.125}));
  float f = 0;
  ASSERT_TRUE(Decode("0.1", f).ok());
  // The number is read as a double and then narrowed, which must give the same float as the
  // literal.
  EXPECT_EQ(f, 0.1f);
  EXPECT_EQ(*Encode(0.1f), "0.1");
}

TEST(Decode, MatchesMembersByJSONName) {
  struct tc {
    const char* name;
    const char* in;
    repoInfo want;
  };
  const std::vector<tc> cases = {
      {"all members",
       R"({"full_name":"golang/go","description":"The Go programming language","stargazers_count":123456})",
       {"golang/go", "The Go programming language", 123456}},
      {"unknown members of every kind ignored",
       R"({"id":1,"owner":{"login":"x","nested":[1,[2,{"a":null}]]},"full_name":"a/b","topics":["go"],"fork":false,"score":1.5,"stargazers_count":2})",
       {"a/b", "", 2}},
      {"missing members stay zero", R"({})", {}},
      {"field names are not JSON names", R"({"FullName":"x","Stars":3})", {}},
      {"names match exactly", R"({"Full_Name":"x","STARGAZERS_COUNT":3})", {}},
      {"null leaves a field as it is", R"({"full_name":null,"stargazers_count":null})", {}},
      {"a repeated member ends with the last", R"({"stargazers_count":1,"stargazers_count":9})", {"", "", 9}},
      {"escapes and invalid UTF-8 in strings",
       "{\"full_name\":\"\\u003c\\u2028\\ud83d\\ude00\\\"\",\"description\":\"a\xff\"}",
       {"<\xe2\x80\xa8\xf0\x9f\x98\x80\"", "a\xef\xbf\xbd", 0}},
      {"a surrogate escape outside a pair reads as U+FFFD, one per escape",
       R"({"full_name":"\ud800x\udc00\ud800\u0041\udbff\udfff\\ud800","description":"\ud83d"})",
       {"\xef\xbf\xbdx\xef\xbf\xbd\xef\xbf\xbd"
        "A\xf4\x8f\xbf\xbf\\ud800",
        "\xef\xbf\xbd", 0}},
      {"white space around the value", " \n\t{\"stargazers_count\" : -5 }\r\n", {"", "", -5}},
  };
  for (const auto& c : cases) {
    // A fresh target for each case, so members missing from the input show up as zero and nothing
    // carries over from the case before.
    repoInfo got;
    Error err = Decode(c.in, got);
    EXPECT_TRUE(err.ok()) << c.name << ": " << err.message();
    EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST(Decode, TypeMismatchNamesWhatAndWhere) {
  struct tc {
    const char* in;
    std::string message;
    repoInfo partial;  // what the rest of the input still filled in
  };
  // A mismatch skips one value and goes on: in the first case the description after the bad count
  // is still filled in. 1e3 is refused for an integer although its value is whole, and
  // 9223372036854775808 is one past the int64 maximum. The case with two bad members reports the
  // first of them.
  const std::vector<tc> cases = {
      {R"({"full_name":"a/b","stargazers_count":"many","description":"d"})",
       "json: cannot decode string into int64 at repoInfo.stargazers_count",
       {"a/b", "d", 0}},
      {R"({"stargazers_count":1.5,"full_name":"x"})",
       "json: cannot decode number 1.5 into int64 at repoInfo.stargazers_count",
       {"x", "", 0}},
      {R"({"stargazers_count":0.1})",
       "json: cannot decode number 0.1 into int64 at repoInfo.stargazers_count",
       {}},
      {R"({"stargazers_count":-1.8e308})",
       "json: cannot decode number out of range into int64 at repoInfo.stargazers_count",
       {}},
      {R"({"stargazers_count":1e3})",
       "json: cannot decode number 1000 into int64 at repoInfo.stargazers_count",
       {}},
      {R"({"stargazers_count":9223372036854775808})",
       "json: cannot decode number 9223372036854775808 into int64 at repoInfo.stargazers_count",
       {}},
      {R"({"full_name":42,"description":["x"]})",
       "json: cannot decode number 42 into string at repoInfo.full_name",
       {}},
      {R"([1])", "json: cannot decode array into repoInfo", {}},
  };
  for (const auto& c : cases) {
    repoInfo got;
    Error err = Decode(c.in, got);
    ASSERT_TRUE(err.failed()) << c.in;
    EXPECT_EQ(err.message(), c.message);
    EXPECT_EQ(got, c.partial) << c.in;
  }

  std::vector<tree> ts;
  Error err = Decode(R"([{"Kids":[{},{"Attrs":{"x<":1}}]}])", ts);
  EXPECT_EQ(err.message(), R"(json: cannot decode number 1 into string at [0].Kids[1].Attrs["x\u003c"])");
  // 200 and the int64 minimum can be read as int64 and then fail the int8 range check (-128 to
  // 127); the uint64 maximum already fails to read as int64. The message is the same in form.
  int8_t small = 0;
  EXPECT_EQ(Decode("200", small).message(), "json: cannot decode number 200 into int8");
  EXPECT_EQ(Decode("-9223372036854775808", small).message(), "json: cannot decode number -9223372036854775808 into int8");
  EXPECT_EQ(Decode("18446744073709551615", small).message(), "json: cannot decode number 18446744073709551615 into int8");
  uint64_t u = 0;
  // A negative number is refused and does not wrap around to a large unsigned one.
  EXPECT_EQ(Decode("-1", u).message(), "json: cannot decode number -1 into uint64");
  std::vector<uint8_t> bytes;
  // The JSON kind is right here, a string; it is the Base64 decoding that fails, and it is
  // reported as the same sort of mismatch.
  EXPECT_EQ(Decode(R"("not base64!")", bytes).message(),
            "json: cannot decode string into Base64 byte string");
}

TEST(Decode, EveryKindIntoItsType) {
  // Filled beforehand so that merging shows: "keep" has no member in the input, "reset" has a null
  // one, Maybe must be emptied and Kids must shrink from 3 to 1.
  tree t;
  t.Attrs["keep"] = "kept";
  t.Attrs["reset"] = "old";
  t.Maybe = 5;
  t.Kids.resize(3);
  Error err = Decode(
      R"({"Name":"root","Big":18446744073709551615,"ratio":-0.5,"On":true,)"
      R"("Blobs":["","/w==","YWJjZGU="],"Attrs":{"a":"1","reset":null},"Maybe":null,)"
      R"("Kids":[{"Name":"k","Kids":[{"Name":"g"}]}]})",
      t);
  ASSERT_TRUE(err.ok()) << err.message();
  EXPECT_EQ(t.Name, "root");
  EXPECT_EQ(t.Big, std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(t.Ratio, -0.5);
  EXPECT_TRUE(t.On);
  EXPECT_EQ(t.Blobs, (std::vector<std::vector<uint8_t>>{{}, {0xff}, {'a', 'b', 'c', 'd', 'e'}}));
  EXPECT_EQ(t.Attrs,
            (std::map<std::string, std::string>{{"a", "1"}, {"keep", "kept"}, {"reset", ""}}))
      << "an object adds to a map; each member's value is decoded from zero";
  EXPECT_FALSE(t.Maybe.has_value());
  ASSERT_EQ(t.Kids.size(), 1u) << "an array sets the list's length";
  EXPECT_EQ(t.Kids[0].Kids[0].Name, "g");

  // Encoding and decoding agree on every kind.
  auto text = Encode(t);
  ASSERT_TRUE(text.ok());
  tree back;
  ASSERT_TRUE(Decode(*text, back).ok());
  // Uses the defaulted comparison of tree, which goes down through Kids as well.
  EXPECT_EQ(back, t);

  // Null at the outermost level empties a list, just as it does inside a record.
  std::vector<std::string> list{"x"};
  ASSERT_TRUE(Decode("null", list).ok());
  EXPECT_TRUE(list.empty());
}

TEST(Decode, NumbersReadExactly) {
  struct tc {
    const char* in;
    double want;
  };
  // 9007199254740993 is 2^53 + 1, halfway between two doubles, and rounds to the even one, ...992.
  // 1e-400 is too small for a double and reads as 0 without an error, unlike the overflow tested
  // further down.
  const std::vector<tc> doubles = {
      {"0.1", 0.1},
      {"-0.0", -0.0},
      {"0e202", 0},
      {"1E2", 100},
      {"2.2250738585072011e-308", 2.2250738585072011e-308},
      {"1e-400", 0},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"9007199254740993", 9007199254740992.0},
  };
  for (const auto& c : doubles) {
    // Starts at 7 so that the cases expecting 0 prove that something was written.
    double got = 7;
    ASSERT_TRUE(Decode(c.in, got).ok()) << c.in;
    EXPECT_EQ(got, c.want) << c.in;
    // Needed because -0.0 == 0.0 holds, so the check above would accept a lost sign.
    EXPECT_EQ(std::signbit(got), std::signbit(c.want)) << c.in;
  }
  int64_t i = 1;
  ASSERT_TRUE(Decode("-9223372036854775808", i).ok());
  EXPECT_EQ(i, std::numeric_limits<int64_t>::min());
  ASSERT_TRUE(Decode("-0", i).ok());
  EXPECT_EQ(i, 0);
  double big = 7;
  EXPECT_TRUE(Decode("1e400", big).failed()) << "out of the range of a double";
  // A number out of range is rejected before the assignment, so the old value stays.
  EXPECT_EQ(big, 7);
  float f = 0;
  // 1e39 is a valid double but above the largest float, about 3.4e38, so the extra range check for
  // narrower types catches it.
  EXPECT_TRUE(Decode("1e39", f).failed());
}

TEST(Decode, RejectsBadTextAndLeavesTheTarget) {
  // The entries with a zero byte give their length, since a string built from the bare literal
  // would stop at that byte. "[1]" with its trailing zero would then turn into valid input.
  const std::vector<std::string> bad = {
      "",
      "   ",
      "{",
      "[1,]",
      "1 2",
      "{\"a\":1,}",
      "NaN",
      "'x'",
      "[1] x",
      "\"\\x\"",
      "\"unterminated",
      "{\"a\"}",
      "tru",
      "01",
      "\"\\ud80\"",
      std::string("\"a\x00\"", 4),
      std::string("1\x00 2", 4),
      std::string("[1]\x00", 4),
      std::string("\x00", 1),
  };
  for (const auto& in : bad) {
    std::vector<int64_t> v{7};
    Error err = Decode(in, v);
    EXPECT_TRUE(err.failed()) << in;
    // rfind with position 0 can match only at the start, so this is a test for the prefix.
    EXPECT_EQ(err.message().rfind("json: ", 0), 0u) << err.message();
    // Parsing finishes before the first value is decoded, so a syntax error late in the text, as
    // in "[1] x", cannot leave a half-filled list.
    EXPECT_EQ(v, std::vector<int64_t>{7}) << in;
  }
}

TEST(Decode, BoundsDepthAndSize) {
  // Ten thousand levels: refused cleanly, without exhausting the stack, whether the deep part
  // would be decoded or skipped.
  const std::string arrays = std::string(10000, '[') + std::string(10000, ']');
  std::vector<int64_t> flat{1};
  EXPECT_EQ(Decode(arrays, flat).message(), "json: nesting deeper than 512 levels");
  EXPECT_EQ(flat, std::vector<int64_t>{1});

  std::string objects;
  // Each round opens an object and an array, so this nests 20000 levels deep.
  for (int i = 0; i < 10000; ++i) objects += "{\"Kids\":[";
  for (int i = 0; i < 10000; ++i) objects += "]}";
  tree t;
  EXPECT_TRUE(Decode(objects, t).failed());
  repoInfo r;
  // The record has no field "x", so the value would be skipped when decoding; the limit still
  // applies because it is enforced while parsing.
  EXPECT_TRUE(Decode(R"({"x":)" + arrays + "}", r).failed());

  // A million levels with a raised limit still parse without recursion.
  const std::string million = std::string(1000000, '[') + std::string(1000000, ']');
  std::vector<int64_t> any;
  // An ordinary mismatch is the proof that parsing succeeded: the outer array is taken as the
  // list, and its single element is an array where an int64 is wanted.
  EXPECT_TRUE(Decode(million, any, Limits{64u << 20, 2000000}).message().find("array into int64") !=
              std::string::npos);

  // At most 1024 bytes and 3 levels: [[[1]]] is exactly at the depth limit and passes, one more
  // bracket pair fails.
  Limits three{1024, 3};
  std::vector<std::vector<std::vector<int64_t>>> nested;
  EXPECT_TRUE(Decode("[[[1]]]", nested, three).ok());
  EXPECT_EQ(nested[0][0][0], 1);
  EXPECT_TRUE(Decode("[[[[1]]]]", any, three).failed());

  // 2000 letters and two quotes make 2002 bytes; the size limit counts the raw text, not the
  // decoded string.
  const std::string big = "\"" + std::string(2000, 'x') + "\"";
  std::string s = "kept";
  EXPECT_EQ(Decode(big, s, Limits{1024, 10}).message(),
            "json: input of 2002 bytes is over the limit of 1024");
  EXPECT_EQ(s, "kept");
  // The limit is inclusive, so text of exactly 2002 bytes is accepted.
  EXPECT_TRUE(Decode(big, s, Limits{2002, 10}).ok());
  EXPECT_EQ(s.size(), 2000u);
}

}  // namespace
}  // namespace vorn::json
