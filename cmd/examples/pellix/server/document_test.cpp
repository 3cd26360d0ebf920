/*
 * Checks the page document byte for byte: each fragment goes through pellix::document, and the
 * result must equal the text that expected() joins from its own list of lines. The fixed markup is
 * thus spelled out twice, and a change to it has to be made in both places.
 */
#include "cmd/examples/pellix/server/document.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// The document written out line by line, independently of how document.cpp builds it.
std::string expected(const std::string& inner) {
  const char* lines[] = {
      "<!DOCTYPE html>",
      "<html lang=\"en\">",
      "<head>",
      "<meta charset=\"utf-8\" />",
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />",
      "<title>orvik \xe2\x80\x94 a tiny component engine</title>",  // U+2014 EM DASH
      "<link rel=\"stylesheet\" href=\"/app.css\" />",
      "</head>",
      "<body class=\"bg-neutral-50 text-neutral-900 antialiased\">",
      nullptr,  // the application element
      "<script src=\"/wasm_exec.js\"></script>",
      "<script src=\"/wasmboot.js\"></script>",
      "</body>",
      "</html>",
  };
  std::string out;
  for (const char* line : lines) {
    // The separator goes before a line, not after it, so the text ends in "</html>" with no line
    // feed.
    if (!out.empty()) out += '\n';
    out += line ? line : "<div id=\"app\">" + inner + "</div>";
  }
  return out;
}

TEST(Document, WrapsTheFragmentUnchanged) {
  // The last fragment gives its length, 3 + 1 + 4 = 8, because a plain literal would end at the
  // NUL.
  const std::string cases[] = {
      "",
      "<main><h1>Home</h1></main>",
      "line one\nline two\n",
      "<p>&lt;already escaped&gt; & raw \"quotes\" </body> \xe2\x80\xa6</p>",
      std::string("nul\0byte", 8),
  };
  for (const std::string& inner : cases) {
    std::string doc = pellix::document(inner);
    EXPECT_EQ(doc, expected(inner)) << inner;
  }
  std::string empty = pellix::document("");
  EXPECT_NE(empty.find("\n<div id=\"app\"></div>\n"), std::string::npos);
  EXPECT_EQ(empty.back(), '>');  // "</html>" without a final line feed
}

}  // namespace
