/*
 * Pins the classes, markup and events of the form controls. The class builders are checked first
 * on their own, then whole controls are rendered and compared with strings joined from the same
 * constants, so a change to a class run shows up in both places. Event tests find the inner input
 * or select in the tree, fire an event with a chosen value and look at what the callbacks
 * recorded. The e-mail test also changes the icon registry, which makes the order of its steps
 * matter.
 */
#include "webui/forms.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vdom/render_html.hpp"
#include "webui/icons.hpp"
#include "webui/testing/tree.hpp"

namespace vorn::webui {
namespace {

using vdom::RenderHTML;
using vdom::Text;

// Shared by inputs and selects. Height, padding, border and caller classes follow it in that
// order.
const std::string light =
    "bg-white block w-full border rounded-default shadow-xs text-sm focus:outline-2 focus:outline-offset-1 "
    "disabled:bg-neutral-100 disabled:cursor-not-allowed";
// Differs from the light run in more than colours: a disabled control fades through opacity
// instead of taking a grey background.
const std::string dark =
    "bg-dark text-text-on-dark placeholder:text-text-on-dark-faint block w-full border rounded-default shadow-xs "
    "text-sm focus:outline-2 focus:outline-offset-1 disabled:opacity-50 disabled:cursor-not-allowed";
// Carries no height, since the surrounding row stretches its items. The right border is dropped so
// that the box and the input do not draw two lines where they meet.
const std::string prefixLight =
    "bg-neutral-100 border shadow-xs border-r-0 flex items-center shrink-0 rounded-l-default";
const std::string prefixDark =
    "bg-dark-raised text-text-on-dark-muted border shadow-xs border-r-0 flex items-center shrink-0 rounded-l-default";
// Applies to light controls without a message; an error, a success message or a dark background
// each replaces it.
const std::string normalBorder = "border-neutral-300 focus:outline-sky-500";
const std::string errorSpan = "<span class=\"block text-red-600 text-xs mt-1\">";
const std::string successSpan = "<span class=\"block text-green-600 text-xs mt-1\">";

TEST(WebuiForms, ClassBuilders) {
  struct Case {
    const char* name;
    std::string got, want;
  };
  // The border is chosen by precedence: error, then success, then dark, then normal. With onDark
  // and an error the background classes stay dark while the border turns red, so the two choices
  // are independent. The prefix builder takes no success message and therefore has no green case.
  const Case cases[] = {
      {"input default", formInputCls(false, "", "", "", false), light + " h-[38px] p-2 " + normalBorder},
      {"input small", formInputCls(true, "", "", "", false), light + " h-[30px] p-1 " + normalBorder},
      {"error wins over success", formInputCls(false, "e", "s", "", false),
       light + " h-[38px] p-2 border-red-500 focus:outline-red-500"},
      {"success", formInputCls(false, "", "s", "w-24", false),
       light + " h-[38px] p-2 border-green-500 focus:outline-green-500 w-24"},
      {"on dark", formInputCls(false, "", "", "", true),
       dark + " h-[38px] p-2 border-border-on-dark focus:outline-sky-500"},
      {"on dark with error", formInputCls(true, "e", "", "", true),
       dark + " h-[30px] p-1 border-red-500 focus:outline-red-500"},
      {"prefix default", formPrefixCls(false, "", false), prefixLight + " border-neutral-300 p-2"},
      {"prefix small", formPrefixCls(true, "", false), prefixLight + " border-neutral-300 p-1 text-sm"},
      {"prefix error", formPrefixCls(false, "e", false), prefixLight + " border-red-500 p-2"},
      {"prefix on dark", formPrefixCls(false, "", true), prefixDark + " border-border-on-dark p-2"},
      {"prefix on dark with error", formPrefixCls(false, "e", true), prefixDark + " border-red-500 p-2"},
      {"height small", formControlH(true), "h-[30px]"},
      {"height", formControlH(false), "h-[38px]"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(WebuiForms, DefaultInputGolden) {
  // Even with nothing set, type="text" and an empty value are written, and no message span
  // appears.
  Node n = FormInput({});
  EXPECT_EQ(RenderHTML(n), "<div class=\"ui-form\"><input class=\"" + light + " h-[38px] p-2 " + normalBorder +
                               "\" type=\"text\" value=\"\"></div>");
  EXPECT_TRUE(testing::handlerNames(n).empty());
  // value is a property, not an attribute.
  Node input = testing::all(n, "input").at(0);
  // RenderHTML prints the property like an attribute, so the golden string above cannot tell the
  // two apart; the maps have to be inspected directly.
  EXPECT_EQ(input->Attrs.count("value"), 0u);
  EXPECT_EQ(input->Props.at("value"), "");
}

TEST(WebuiForms, FullInputGoldenAndEvents) {
  // Must outlive the node, because the callbacks below hold a reference to it.
  std::vector<std::string> calls;
  FormInputProps p{
      .Value = "a&b",
      .Type = "number",
      .Placeholder = "Qty",
      .InputMode = "numeric",
      .Name = "qty",
      .ID = "qty",
      .Min = "1",
      .Max = "9",
      .Step = "1",
      .Accept = "image/*",
      .MaxLength = "3",
      .Disabled = true,
      .Error = "Too many",
      .Success = "Saved",
      .Class = "w-24",
      .PasswordManagerIgnore = true,
      .OnInput = [&](const std::string& v) { calls.push_back("input " + v); },
      .OnChange = [&](const std::string& v) { calls.push_back("change " + v); },
      .OnBlur = [&] { calls.push_back("blur"); },
      .OnFocus = [&] { calls.push_back("focus"); },
      .OnKeyDown = [&] { calls.push_back("keydown"); },
  };
  Node n = FormInput(p);
  // With both messages set, the border follows the error alone, yet both spans are shown, error
  // first. PasswordManagerIgnore adds autocomplete="off" when the caller gave no Autocomplete.
  // Accept is set but must not appear, and the ampersand in the value must come out escaped.
  EXPECT_EQ(RenderHTML(n),
            "<div class=\"ui-form\"><input autocomplete=\"off\" class=\"" + light +
                " h-[38px] p-2 border-red-500 focus:outline-red-500 w-24\" data-1p-ignore=\"true\" "
                "data-bwignore=\"true\" data-form-type=\"true\" data-lpignore=\"other\" "
                "data-protonpass-ignore=\"true\" disabled=\"disabled\" id=\"qty\" inputmode=\"numeric\" max=\"9\" "
                "maxlength=\"3\" min=\"1\" name=\"qty\" placeholder=\"Qty\" step=\"1\" type=\"number\" "
                "value=\"a&amp;b\">" +
                errorSpan + "Too many</span>" + successSpan + "Saved</span></div>");

  // Using at(0) makes a missing input fail with an exception instead of reading past the end.
  Node input = testing::all(n, "input").at(0);
  // The third argument stands for the control's current value. It is handed to the input and
  // change callbacks; the other three take no argument. The handlers are present and run although
  // the control is disabled.
  for (const char* e : {"input", "change", "blur", "focus", "keydown"})
    EXPECT_TRUE(testing::fire(input, e, "xyz")) << e;
  EXPECT_EQ(calls, (std::vector<std::string>{"input xyz", "change xyz", "blur", "focus", "keydown"}));
}

TEST(WebuiForms, AutocompleteAndAccept) {
  // Returns a copy of the attribute map, so the result stays valid after the temporary tree is
  // gone.
  auto attrs = [](FormInputProps p) { return testing::all(FormInput(std::move(p)), "input").at(0)->Attrs; };
  // A caller's own Autocomplete takes precedence over the "off" that the flag would otherwise add,
  // while the markers are still written.
  auto own = attrs({.Autocomplete = "email", .PasswordManagerIgnore = true});
  EXPECT_EQ(own.at("autocomplete"), "email");
  EXPECT_EQ(own.at("data-lpignore"), "other");
  EXPECT_EQ(own.at("data-form-type"), "true");
  // An exact count also shows that unset options write no attribute. The value is not counted,
  // being a property.
  EXPECT_EQ(own.size(), 8u);  // type, class, autocomplete and the five markers
  EXPECT_EQ(attrs({.Autocomplete = "name"}).at("autocomplete"), "name");
  // Accept on its own changes nothing.
  EXPECT_EQ(RenderHTML(FormInput({.Accept = "image/*"})), RenderHTML(FormInput({})));
}

TEST(WebuiForms, InputGroupGolden) {
  // A null prefix still produces the box, only empty. The input gets rounded-l-none so that its
  // left edge sits flush against the box.
  EXPECT_EQ(RenderHTML(FormInputGroup({.Small = true}, nullptr)),
            "<div class=\"ui-form\"><div class=\"flex flex-row items-stretch w-full text-sm\"><span class=\"" +
                prefixLight + " border-neutral-300 p-1 text-sm\"></span><span class=\"grow flex\"><input class=\"" +
                light + " h-[30px] p-1 " + normalBorder + " rounded-l-none\" type=\"text\" value=\"\"></span></div></div>");

  // Success colours the input but leaves the prefix border neutral. The class rounded-l-none comes
  // before the caller's w-10, and the message span sits outside the row, below both parts.
  EXPECT_EQ(RenderHTML(FormInputGroup({.Success = "ok", .Class = "w-10"}, Text("@"))),
            "<div class=\"ui-form\"><div class=\"flex flex-row items-stretch w-full text-sm\"><span class=\"" +
                prefixLight + " border-neutral-300 p-2\">@</span><span class=\"grow flex\"><input class=\"" + light +
                " h-[38px] p-2 border-green-500 focus:outline-green-500 rounded-l-none w-10\" type=\"text\" "
                "value=\"\"></span></div>" +
                successSpan + "ok</span></div>");
}

// Only the opening tag, so that it matches both an icon without content and, once one is
// registered, the same tag followed by its path.
const std::string emptyEnvelope =
    "<svg aria-hidden=\"true\" class=\"shrink-0 inline-block align-middle\" fill=\"currentColor\" height=\"16\" "
    "viewBox=\"0 0 24 24\" width=\"16\" xmlns=\"http://www.w3.org/2000/svg\">";

// The first expectation needs the envelope to be unregistered: its svg closes straight after the
// opening tag. Registration therefore has to come after it.
TEST(WebuiForms, EmailInput) {
  // Type and input mode are forced whatever the caller gave.
  EXPECT_EQ(RenderHTML(FormEmailInput({.Type = "text", .Error = "Bad"}, true)),
            "<div class=\"ui-form\"><div class=\"flex flex-row items-stretch w-full text-sm\"><span class=\"" +
                prefixLight + " border-red-500 p-2\">" + emptyEnvelope +
                "</svg></span><span class=\"grow flex\"><input class=\"" + light +
                " h-[38px] p-2 border-red-500 focus:outline-red-500 rounded-l-none\" inputmode=\"email\" "
                "type=\"email\" value=\"\"></span></div>" +
                errorSpan + "Bad</span></div>");

  // Without the icon the result has the plain FormInput layout, with no prefix box and no
  // rounded-l-none.
  EXPECT_EQ(RenderHTML(FormEmailInput({.Value = "a@example.com", .InputMode = "text"}, false)),
            "<div class=\"ui-form\"><input class=\"" + light + " h-[38px] p-2 " + normalBorder +
                "\" inputmode=\"email\" type=\"email\" value=\"a@example.com\"></div>");

  // Once the application registers an envelope, the prefix shows it.
  RegisterIcon("envelope", "0 0 24 24", "<path d=\"M0 0\"/>");
  // The registered view box equals the one in the constant, so the opening tag still matches; the
  // path must follow it immediately.
  EXPECT_NE(RenderHTML(FormEmailInput({}, true)).find(emptyEnvelope + "<path d=\"M0 0\"/></svg>"), std::string::npos);
}

TEST(WebuiForms, LabelAndOption) {
  struct Case {
    const char* name;
    Node got;
    std::string want;
  };
  // Inline replaces block and OnDark swaps the text colour, while the other label classes stay.
  // The empty option value has to be written out, because a browser uses an option's text as its
  // value when the attribute is missing, which would submit "None".
  const Case cases[] = {
      {"label default", FormLabel({}, {Text("Name")}),
       "<label class=\"block text-neutral-700 text-sm font-medium mb-2\">Name</label>"},
      {"label everything", FormLabel({.Inline = true, .For = "name", .Title = "Your name", .Class = "ml-2", .OnDark = true}, {Text("Name")}),
       "<label class=\"inline text-text-on-dark text-sm font-medium mb-2 ml-2\" for=\"name\" title=\"Your name\">Name</label>"},
      {"option with empty value", FormOption("", "None", false), "<option value=\"\">None</option>"},
      {"disabled option", FormOption("pro", "Pro", true), "<option disabled=\"disabled\" value=\"pro\">Pro</option>"},
  };
  for (const Case& c : cases) EXPECT_EQ(RenderHTML(c.got), c.want) << c.name;
}

TEST(WebuiForms, SelectGolden) {
  std::vector<std::string> got;
  // The null between the options must be skipped, as with other children.
  Node n = FormSelect({.Value = "pro", .OnDark = true, .Disabled = true, .Name = "plan", .ID = "plan", .OnChange = [&](const std::string& v) { got.push_back(v); }},
                      {FormOption("free", "Free", false), nullptr, FormOption("pro", "Pro", false)});
  // The chosen value appears on the select, and neither option carries a selected attribute.
  EXPECT_EQ(RenderHTML(n), "<div class=\"ui-form\"><select class=\"" + dark +
                               " h-[38px] p-2 border-border-on-dark focus:outline-sky-500\" disabled=\"disabled\" "
                               "id=\"plan\" name=\"plan\" value=\"pro\"><option value=\"free\">Free</option>"
                               "<option value=\"pro\">Pro</option></select></div>");
  // The fired value matches none of the options, which shows that the callback gets the event's
  // value unchanged, without a check against the list.
  EXPECT_TRUE(testing::fire(testing::all(n, "select").at(0), "change", "enterprise"));
  EXPECT_EQ(got, std::vector<std::string>{"enterprise"});

  Node plain = FormSelect({.Small = true, .Class = "w-40"}, {});
  // An empty Value is still written, and the caller's class comes last, after the border classes.
  EXPECT_EQ(RenderHTML(plain), "<div class=\"ui-form\"><select class=\"" + light + " h-[30px] p-1 " + normalBorder +
                                   " w-40\" value=\"\"></select></div>");
  EXPECT_TRUE(testing::handlerNames(plain).empty());
}

}  // namespace
}  // namespace vorn::webui
