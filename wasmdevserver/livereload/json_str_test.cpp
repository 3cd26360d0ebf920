/*
 * Pins the exact text of the server's JSON string encoder with a table of inputs and expected
 * literals, quotes included, then checks that messages built by errorMessageFor carry the same
 * escapes inside their msg field.
 */
#include "wasmdevserver/livereload/json_str.hpp"

#include <gtest/gtest.h>

#include "wasmdevserver/livereload/hub.hpp"

namespace vorn::wasmdevserver::livereload {
namespace {

TEST(JsonStr, EscapesOfTheServerEncoder) {
  struct Case {
    // std::string rather than const char*, because one input starts with a NUL byte and needs its
    // explicit length of 4.
    std::string in, want;
  } cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},  // DEL is not a control here
      {"<script>a&b</script>", R"("\u003cscript\u003ea\u0026b\u003c/script\u003e")"},
      {"a\u2028b\u2029c", R"("a\u2028b\u2029c")"},
      {"caf\u00e9 \u26a0 \u2014", "\"caf\u00e9 \u26a0 \u2014\""},  // valid UTF-8 passes unchanged
      {"bad\xff\xfe!", R"("bad\ufffd\ufffd!")"},
      {"\xe2\x82", R"("\ufffd\ufffd")"},            // truncated sequence: each byte replaced
      {"\xc0\xaf", R"("\ufffd\ufffd")"},            // overlong encoding of "/"
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},  // UTF-16 surrogate
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jsonStr(c.in), c.want) << "input \"" << c.in << "\"";
  }
}

// The second input's newline, tab and angle brackets must come out escaped, so the message stays
// on one line.
TEST(JsonStr, ErrorMessageCarriesTheBuildOutput) {
  EXPECT_EQ(errorMessageFor(""), R"({"type":"error","msg":""})");
  EXPECT_EQ(errorMessageFor("app/pages.cpp:3: error: expected ';'\n\t<here>"),
            R"({"type":"error","msg":"app/pages.cpp:3: error: expected ';'\n\t\u003chere\u003e"})");
}

}  // namespace
}  // namespace vorn::wasmdevserver::livereload
