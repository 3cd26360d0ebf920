/*
 * Pins down that folding touches the letters A to Z alone, whatever the locale, and that trimming
 * leaves inner bytes in place.
 */
#include "platform/text/ascii.hpp"

#include <gtest/gtest.h>

#include <clocale>

namespace vorn::text {
namespace {

TEST(ASCII, FoldsOnlyAToZ) {
  EXPECT_EQ(ToLowerASCII("Content-TYPE: @[`{ 09"), "content-type: @[`{ 09") << "bytes next to the letters stay";
  EXPECT_EQ(ToLowerASCII("\xC3\x89t\xC3\xA9"), "\xC3\x89t\xC3\xA9") << "bytes of UTF-8 sequences stay";
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  // '[' and '{' differ by 0x20 just as 'A' and 'a' do, so a fold that merely set that bit would
  // wrongly call them equal. The second bytes of the two UTF-8 letters, 0x89 and 0xA9, are the
  // same distance apart.
  for (const Case& c : std::initializer_list<Case>{{"Host", "host", true},
                                                   {"HOST", "hosT", true},
                                                   {"host", "hosts", false},
                                                   {"", "", true},
                                                   {"\xC3\x89", "\xC3\xA9", false},
                                                   {"[", "{", false}}) {
    EXPECT_EQ(EqualFoldASCII(c.a, c.b), c.equal) << c.a << " vs " << c.b;
  }
  EXPECT_TRUE(HasPrefixFoldASCII("HTTP://x", "http://"));
  EXPECT_TRUE(HasPrefixFoldASCII("x", ""));
  // The prefix is longer than the string, so the size check decides.
  EXPECT_FALSE(HasPrefixFoldASCII("htt", "http"));
}

TEST(ASCII, FoldingIgnoresTheLocale) {
  // Latin-1 locales fold 0xC9 to 0xE9 under std::tolower; the ASCII fold never does.
  const char* set = std::setlocale(LC_CTYPE, "C.UTF-8");
  // If the locale is not installed, setlocale returns null and changes nothing; the check then
  // runs in the current locale.
  EXPECT_FALSE(EqualFoldASCII("\xC9", "\xE9"));
  // The locale is process-wide, so later tests would inherit it.
  if (set) std::setlocale(LC_CTYPE, "C");
}

TEST(ASCII, TrimCutsOnlyTheGivenBytesAtTheEnds) {
  struct Case {
    std::string_view in, cutset, want;
  };
  // Row three keeps its \r because that cutset lacks it. The last row starts with the UTF-8
  // no-break space, whose bytes are not in kASCIISpace.
  for (const Case& c : std::initializer_list<Case>{{" \ta b\t ", " \t", "a b"},
                                                   {"\r\n x \n", kASCIISpace, "x"},
                                                   {"\r x \r", " \t", "\r x \r"},
                                                   {"   ", " ", ""},
                                                   {"", " ", ""},
                                                   {"\xC2\xA0x", kASCIISpace, "\xC2\xA0x"}}) {
    EXPECT_EQ(Trim(c.in, c.cutset), c.want) << "[" << c.in << "]";
  }
}

}  // namespace
}  // namespace vorn::text
