/*
 * Compares serialised trees with expected strings, from single rules in a table to large trees and
 * escaping. Trees are built with El and its shortcuts, sometimes changed afterwards, then written
 * through RenderHTML or AppendHTML. Changing a finished tree matters because the writer relies on
 * two things noted at build time, a size hint and whether a value needs escaping, and neither may
 * affect the resulting bytes. The escaping tests vary length, offset and neighbouring bytes, since
 * short and long values can take different paths through the writer.
 */
#include "vdom/render_html.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "vdom/el.hpp"
#include "vdom/tags.hpp"

namespace vorn::vdom {
namespace {

struct renderCase {
  const char* name;
  Node tree;
  std::string want;
};

// The writer reads Text only when Tag is empty, so setting it on a div must leave the output
// unchanged.
Node elementWithText() {
  Node n = Div(Text("child"));
  n->Text = "never written";
  n->Runtime = std::make_shared<int>(7);
  return n;
}

// The second item arrives after the list's size was recorded, so the size hint falls short and the
// buffer has to make up the difference.
Node appendedLater() {
  Node n = Ul(Li(Text("one")));
  n->Children.push_back(Li(Text("two")));
  return n;
}

TEST(RenderHTML, WritesTreesByTheSerialisationRules) {
  // An empty tag makes the writer treat the node as text, so its attributes and raw markup are
  // never reached. Void tags return right after the closing bracket of the start tag, before raw
  // markup or children are looked at. Attributes and properties are separate tables written one
  // after the other, which is why a key present in both comes out twice.
  const std::vector<renderCase> cases = {
      {"empty element", Div(), "<div></div>"},
      {"empty text", Text(""), ""},
      {"empty tag is a text node", El("", Attr("a", "b"), Text("x"), Raw("<b>")), ""},
      {"text node with tag-like text", Text("<b>"), "&lt;b&gt;"},
      {"anchor: class before href, no handler, escaped text",
       A(Attr("href", "/q?a=1&b=2"), Attr("class", "nav"), On("click", [] {}), Text("Tom & Jerry")),
       "<a class=\"nav\" href=\"/q?a=1&amp;b=2\">Tom &amp; Jerry</a>"},
      {"byte-wise attribute order",
       El("button", Attr("type", "button"), Attr("role", "switch"), Attr("class", "c"),
          Attr("aria-checked", "true"), Attr("href", "h"), Attr("Zeta", "z")),
       "<button Zeta=\"z\" aria-checked=\"true\" class=\"c\" href=\"h\" role=\"switch\" "
       "type=\"button\"></button>"},
      {"byte-wise order: bytes above 0x7f sort last, shared first bytes compare on",
       El("b", Attr("\xc3\xa9", "1"), Attr("z", "2"), Attr("data-b", "3"), Attr("data-a", "4"), Attr("d", "5")),
       "<b d=\"5\" data-a=\"4\" data-b=\"3\" z=\"2\" \xc3\xa9=\"1\"></b>"},
      {"all five specials in text and value; other bytes unchanged",
       P(Attr("title", "&'<>\" → −"), Text("&'<>\" → − \xff")),
       "<p title=\"&amp;&#39;&lt;&gt;&#34; → −\">&amp;&#39;&lt;&gt;&#34; → − \xff</p>"},
      {"empty value is written quoted", El("input", Attr("disabled", "")), "<input disabled=\"\">"},
      {"later Attr replaces earlier", Span(Attr("class", "a"), Attr("class", "b")),
       "<span class=\"b\"></span>"},
      {"keys out of order and given again further on: each at its place, the last value kept",
       El("i", Attr("b", "1"), Attr("a", "2"), Attr("c", "3"), Attr("b", "4"), Attr("aa", "5"), Attr("a", "6")),
       "<i a=\"6\" aa=\"5\" b=\"4\" c=\"3\"></i>"},
      {"props after attrs, each sorted, a shared key twice",
       El("input", Prop("value", "p"), Prop("checked", "x"), Attr("value", "a"), Attr("type", "text")),
       "<input type=\"text\" value=\"a\" checked=\"x\" value=\"p\">"},
      {"void tags drop children and raw markup",
       Div(El("input", Text("x")), El("img", Raw("<b>")), El("br"), El("hr"), El("meta"),
           El("link")),
       "<div><input><img><br><hr><meta><link></div>"},
      {"only the six are void, case-sensitively", Div(El("BR"), El("wbr"), El("area")),
       "<div><BR></BR><wbr></wbr><area></area></div>"},
      {"raw markup replaces children, verbatim",
       Div(Text("dropped"), Raw("<i>&amp;</i>"), Span()), "<div><i>&amp;</i></div>"},
      {"later Raw replaces earlier", Div(Raw("<a>"), Raw("<b>")), "<div><b></div>"},
      {"absent children are skipped; order kept across interleaved attrs",
       Ul(Li(Text("1")), nullptr, Attr("class", "x"), Node(), Li(Text("2")), Attr("id", "y"),
          Li(Text("3"))),
       "<ul class=\"x\" id=\"y\"><li>1</li><li>2</li><li>3</li></ul>"},
      {"element Text and Runtime are never written", elementWithText(), "<div>child</div>"},
      {"children appended after construction", appendedLater(),
       "<ul><li>one</li><li>two</li></ul>"},
      {"shortcut tags",
       Div(Span(), P(), Nav(), Main(), Footer(), H2(), H3(), A(), Strong(), Ul(), Li()),
       "<div><span></span><p></p><nav></nav><main></main><footer></footer><h2></h2><h3></h3>"
       "<a></a><strong></strong><ul></ul><li></li></div>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RenderHTML(c.tree), c.want) << c.name;
  }
}

TEST(RenderHTML, NullRootAndAppending) {
  EXPECT_EQ(RenderHTML(Node()), "");
  std::string out = "<main>";
  // Writing starts behind what out already holds, here 6 bytes, and the scratch tail is trimmed
  // after each call, so the second fragment follows directly on the first. The dereferenced
  // temporary node lives until the end of the full expression, long enough for the call.
  AppendHTML(out, *Div(Text("a")));
  AppendHTML(out, *Text("&"));
  EXPECT_EQ(out, "<main><div>a</div>&amp;");
}

TEST(RenderHTML, DeepAndWideTrees) {
  // Recursion follows tree depth; a few thousand levels is far beyond any page.
  Node n = Text("x");
  // Each level adds 11 bytes of tags and one nested call of the writer, giving 22001 bytes in the
  // end.
  std::string want = "x";
  for (int i = 0; i < 2000; ++i) {
    n = Div(n);
    want = "<div>" + want + "</div>";
  }
  EXPECT_EQ(RenderHTML(n), want);

  // Each text holds two specials that grow by 3 bytes apiece. Item 1234 takes 29 bytes unescaped
  // and 35 escaped, while the hint allows only a sixteenth extra, so the buffer must grow in the
  // middle of the write without losing what is already there.
  std::vector<Node> items;
  std::string wide = "<ul>";
  for (int i = 0; i < 5000; ++i) {
    items.push_back(Li(Attr("data-i", std::to_string(i)), Text("<" + std::to_string(i) + ">")));
    wide += "<li data-i=\"" + std::to_string(i) + "\">&lt;" + std::to_string(i) + "&gt;</li>";
  }
  EXPECT_EQ(RenderHTML(Ul(items)), wide + "</ul>");
}

// The escaper scans several bytes at a time; a special character must be found wherever it sits
// relative to those words, beside bytes that differ from a special in a single bit.
TEST(RenderHTML, EscapingFindsEverySpecialAtEveryOffset) {
  // Works byte by byte with no scanning, so it shares no logic with the escaper it is compared
  // against.
  auto reference = [](const std::string& s) {
    std::string out;
    for (char c : s) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '\'': out += "&#39;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&#34;"; break;
        default: out += c;
      }
    }
    return out;
  };
  // Runs each string both as a root text node and as an attribute value, because the writer
  // reaches the escaper from a different place for each.
  auto check = [&](const std::string& s) {
    EXPECT_EQ(RenderHTML(Text(s)), reference(s)) << testing::PrintToString(s);
    EXPECT_EQ(RenderHTML(Span(Attr("title", s))), "<span title=\"" + reference(s) + "\"></span>")
        << testing::PrintToString(s);
  };

  // None of these bytes is itself a special, so the only ones in a test string are those placed on
  // purpose.
  const std::string nearMisses = "\x20#$%\x2e=?;6\x66\xa2\xa6\xa7\xbc\xbe\x3f\x2a\x7c\x02\x06";
  for (char special : std::string("&'<>\"")) {
    // Values of up to 16 bytes can be tested and copied as a single block, longer ones are escaped
    // run by run. The lengths fall on both sides of 8 and 16, and 40 spans several blocks.
    for (size_t len : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 40u}) {
      for (size_t at = 0; at < len; ++at) {
        std::string s;
        // The filler starts at a position that depends on the length, so a given offset gets
        // different neighbours from one length to the next.
        for (size_t i = 0; i < len; ++i) s += nearMisses[(i + len) % nearMisses.size()];
        s[at] = special;
        check(s);
        s[len - 1 - at] = special;  // a second one, sometimes in the same word
        check(s);
      }
    }
  }
  std::string every;
  // The counter is an int because an unsigned char could never reach 256. The string starts with a
  // zero byte, so it must be handled by length and not as a C string.
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  check(every);
  // Reversing moves each special to another offset: the double quote goes from 34 to 221.
  check(std::string(every.rbegin(), every.rend()));
  // Growth at its worst: 2999 bytes become 10995, with one long clean run between two stretches
  // where each byte turns into five.
  check(std::string(1000, '&') + std::string(1000, 'x') + std::string(999, '"'));
}

// El notes which values it copied free of specials, so that serialising them skips the scan.
// Whatever replaces such a value later (a field assigned, an entry changed in place, a value
// copied or moved in from elsewhere) must be escaped again by its own bytes.
TEST(RenderHTML, ValuesReplacedAfterTheBuildAreEscapedByTheirOwnBytes) {
  const std::string longClean(40, 'c');
  // Kept in a variable so that its Text can be changed below through the same node that n holds as
  // a child.
  Node text = Text("plain");
  Node n = Span(Attr("title", "plain"), Attr("class", longClean), Prop("value", "v"), text);
  n->Attrs["title"] = "a<b";
  // The new value has the same 40 bytes of length as the old one, so only its content shows that
  // it now needs escaping.
  n->Attrs.at("class") = std::string(39, 'c') + "&";
  n->Props["value"] = Str("\"q\"");
  text->Text = "x&y";
  EXPECT_EQ(RenderHTML(n), "<span class=\"" + std::string(39, 'c') + "&amp;\" title=\"a&lt;b\" value=\"&#34;q&#34;\">x&amp;y</span>");

  // A copy of a clean value is as clean as the value; a copy of one that needs escaping is not.
  Node from = Span(Attr("title", "ok"), Attr("alt", "1 > 0"));
  Node to = Span(Attr("title", "x"), Attr("alt", "y"));
  to->Attrs["title"] = from->Attrs.at("alt");
  // Moving the value out leaves the title key in its table with an empty value, which is why from
  // is still written with title="" below.
  to->Attrs["alt"] = std::move(from->Attrs.at("title"));
  EXPECT_EQ(RenderHTML(to), "<span alt=\"ok\" title=\"1 &gt; 0\"></span>");
  EXPECT_EQ(RenderHTML(from), "<span alt=\"1 &gt; 0\" title=\"\"></span>");
}

// Long literal values are read where they are, and what their scan found is remembered by
// address and length: every build of them, and any part of one, is escaped by its own bytes.
TEST(RenderHTML, LongLiteralsAreEscapedByTheirOwnBytesOnEveryBuild) {
  static constexpr char tail[] = "a-long-literal-class-list ends in &";
  static constexpr std::string_view whole(tail, sizeof(tail) - 1);
  // Starts at the same address as whole but stops before the final ampersand, so a result
  // remembered by address alone would be wrong for one of the two.
  const std::string_view head = whole.substr(0, whole.size() - 1);
  struct literalCase {
    std::string_view value;
    std::string want;
  };
  // The full literal stands both before and after its clean part, so each is built once right
  // after the other.
  const std::vector<literalCase> cases = {
      {whole, "a-long-literal-class-list ends in &amp;"},
      {head, "a-long-literal-class-list ends in "},
      {whole, "a-long-literal-class-list ends in &amp;"},
      {"<starts-with-a-special-and-is-long", "&lt;starts-with-a-special-and-is-long"},
      {"a-long-literal-with-a-quote\"-inside", "a-long-literal-with-a-quote&#34;-inside"},
      {"a-long-literal-class-list-with-nothing-to-escape", "a-long-literal-class-list-with-nothing-to-escape"},
  };
  // Later rounds build the same literals again, when an earlier scan result may already be
  // remembered.
  for (int round = 0; round < 3; ++round) {
    for (const literalCase& c : cases) {
      Node n = Span(Attr("class", Borrowed{c.value}), Text(c.value));
      EXPECT_EQ(RenderHTML(n), "<span class=\"" + c.want + "\">" + c.want + "</span>") << c.value;
    }
  }
}

}  // namespace
}  // namespace vorn::vdom
