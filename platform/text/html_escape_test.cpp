/*
 * Compares escaped strings with their expected output, then checks the entity lookup for all 256
 * byte values.
 */
#include "platform/text/html_escape.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vorn::text {
namespace {

TEST(HTMLEscape, EscapesTheFiveSpecialsAndCopiesEverythingElse) {
  // Owning strings, because some rows are built from temporaries that a string_view would outlive.
  struct Case {
    std::string in, want;
  };
  // The explicit length 8 keeps the NUL byte, at which a plain literal would be cut.
  const Case cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"&'<>\"", "&amp;&#39;&lt;&gt;&#34;"},
      {"a < b && c > \"d\"", "a &lt; b &amp;&amp; c &gt; &#34;d&#34;"},
      {std::string("nul\0byte", 8) + "\xC3\xA9", std::string("nul\0byte", 8) + "\xC3\xA9"},
      // Specials at both ends and between long runs.
      {"<" + std::string(40, 'x') + "&" + std::string(9, 'y') + ">", "&lt;" + std::string(40, 'x') + "&amp;" + std::string(9, 'y') + "&gt;"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeHTML(c.in), c.want);
    std::string out = "[";
    AppendHTMLEscaped(out, c.in);
    EXPECT_EQ(out, "[" + c.want);
  }
  // Counts in an int, since a char cannot hold 256 and the loop would not end.
  for (int c = 0; c < 256; ++c) {
    const char b = static_cast<char>(c);
    const bool special = b == '&' || b == '\'' || b == '<' || b == '>' || b == '"';
    EXPECT_EQ(HTMLEntity(b).empty(), !special) << c;
  }
}

}  // namespace
}  // namespace vorn::text
