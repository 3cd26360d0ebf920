/*
 * Checks the modal from its open flag down to its panel, comparing whole HTML strings and firing
 * the close handlers. The shared strings below hold the fixed class lists, and each case appends
 * the part its options decide, such as the vertical position or the width. Several checks reach
 * nodes by index and rely on the dialog's child order: backdrop first, panel second.
 */
#include "webui/modal.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vdom/render_html.hpp"
#include "webui/testing/tree.hpp"

namespace vorn::webui {
namespace {

using vdom::RenderHTML;
using vdom::Text;

// The vertical position follows: " items-start pt-10" by default, " items-center" when
// CenterOnScreen is set.
const std::string dialogBase =
    "fixed inset-0 z-[100] w-full h-dvh m-0 border-0 bg-transparent flex justify-center max-w-screen max-h-dvh";
// The width class follows when the size is a known key; otherwise the list ends here.
const std::string panelBase =
    "relative bg-white shadow-md text-sm w-full rounded-default max-h-[calc(100dvh_-_5rem)] flex flex-col "
    "overflow-hidden";
const std::string bodyClass =
    "px-7 py-6 overflow-y-auto flex-1 min-h-0 [background:linear-gradient(var(--color-white),var(--color-white))"
    "_bottom_/_100%_3rem_no-repeat_local,linear-gradient(to_bottom,transparent,var(--color-white))_bottom_/"
    "_100%_3rem_no-repeat_scroll,var(--color-white)]";
// The same text serves with and without OnClose, because a handler leaves no trace in the HTML.
// The icon is the "xmark" path at 24 pixels.
const std::string closeButton =
    "<button class=\"cursor-pointer text-neutral-500 bg-transparent border-0 p-0 leading-none "
    "hover:text-neutral-700\"><svg aria-hidden=\"true\" class=\"shrink-0\" fill=\"currentColor\" height=\"24\" "
    "viewBox=\"0 0 24 24\" width=\"24\" xmlns=\"http://www.w3.org/2000/svg\"><path stroke=\"currentColor\" "
    "stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\" fill=\"none\" "
    "d=\"M6 18 18 6M6 6l12 12\"/></svg></button>";

TEST(WebuiModal, ClosedRendersNothing) {
  // Setting a size does not open the modal, as IsOpen defaults to false.
  EXPECT_EQ(Modal({.Size = "large"}, {Text("x")}), nullptr);
  // The null node of a closed modal can be passed as a child and adds nothing to its parent.
  EXPECT_EQ(RenderHTML(vdom::Div(kids({}, {Modal({}, {})}))), "<div></div>");
}

TEST(WebuiModal, MinimalGolden) {
  // No header: close-only bar; no footer: the spacer; no OnClose: no handlers anywhere.
  Node n = Modal({.IsOpen = true}, {Text("Body")});
  // The empty Size selects "default", hence " max-w-xl".
  EXPECT_EQ(RenderHTML(n), "<dialog class=\"" + dialogBase +
                               " items-start pt-10\" open=\"open\">"
                               "<div class=\"fixed inset-0 bg-black/30\"></div>"
                               "<div class=\"" +
                               panelBase +
                               " max-w-xl\">"
                               "<div class=\"flex items-center justify-end p-4 pb-1\">" +
                               closeButton +
                               "</div>"
                               "<div class=\"" +
                               bodyClass +
                               "\">Body</div>"
                               "<div class=\"h-2\"></div></div></dialog>");
  EXPECT_TRUE(testing::handlerNames(n).empty());
  // Child 1 is the panel. It keeps three children even without header and footer, since the
  // close-only bar and the spacer take their places.
  EXPECT_EQ(n->Children.at(1)->Children.size(), 3u);
}

TEST(WebuiModal, FullGoldenAndClose) {
  int closes = 0;
  Node n = Modal({.IsOpen = true, .OnClose = [&] { ++closes; }, .Size = "5xlarge", .CenterOnScreen = true, .Header = vdom::H3(Text("Title")), .Footer = vdom::Span(Text("F"))},
                 {Text("a"), nullptr, Text("b")});
  // The null child between "a" and "b" is skipped, so the body reads "ab". Size "5xlarge" gives "
  // max-w-[90rem]", and the header bar holds the title first and the close button after it.
  EXPECT_EQ(RenderHTML(n), "<dialog class=\"" + dialogBase +
                               " items-center\" open=\"open\">"
                               "<div class=\"fixed inset-0 bg-black/30\"></div>"
                               "<div class=\"" +
                               panelBase +
                               " max-w-[90rem]\">"
                               "<div class=\"flex items-center justify-between py-5 px-7 pb-4 border-b border-neutral-200 "
                               "text-lg font-semibold text-text-heading\"><h3>Title</h3>" +
                               closeButton +
                               "</div>"
                               "<div class=\"" +
                               bodyClass +
                               "\">ab</div>"
                               "<div class=\"py-4 px-7 pb-[calc(1rem_+_env(safe-area-inset-bottom,0px))] flex flex-row "
                               "justify-end gap-2 border-t border-neutral-200 bg-neutral-50 rounded-b-default\">"
                               "<span>F</span></div></div></dialog>");
  // Backdrop and close button both close.
  EXPECT_EQ(testing::handlerNames(n), (std::vector<std::string>{"div:click", "button:click"}));
  EXPECT_TRUE(testing::fire(n->Children.at(0), "click"));
  // The header is an h3 and the footer a span, so the close button is the only button in the tree.
  EXPECT_TRUE(testing::fire(testing::all(n, "button").at(0), "click"));
  // One call from the backdrop and one from the button, both through the same OnClose.
  EXPECT_EQ(closes, 2);
}

TEST(WebuiModal, Sizes) {
  struct Case {
    const char* size;
    std::string want;
  };
  // Empty and "default" give the same width. Keys are case-sensitive, so "Small" misses just as
  // "huge" does, and a miss adds no class instead of falling back to the default width.
  const Case cases[] = {
      {"", panelBase + " max-w-xl"},
      {"default", panelBase + " max-w-xl"},
      {"small", panelBase + " max-w-md"},
      {"medium", panelBase + " max-w-2xl"},
      {"4xlarge", panelBase + " max-w-7xl"},
      {"full", panelBase + " max-w-none"},
      {"huge", panelBase},
      {"Small", panelBase},
  };
  for (const Case& c : cases) {
    Node n = Modal({.IsOpen = true, .Size = c.size}, {});
    // Reads the panel's class directly, so a failure shows only the width and not the whole
    // dialog.
    EXPECT_EQ(n->Children.at(1)->Attrs.at("class"), c.want) << c.size;
  }
}

}  // namespace
}  // namespace vorn::webui
