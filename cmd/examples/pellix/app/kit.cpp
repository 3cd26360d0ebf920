/*
 * Draws a showcase page with one card per group of UI components. KitPage makes its signals once
 * and returns a render function that rebuilds each section from their current values. The
 * interactive components keep no state here: each is given a value read from a signal and a
 * callback that writes the new value back, and the next draw shows it. kitSection frames each
 * group, and row, shared with the data page, lays out the contents. One icon the e-mail field
 * needs is registered before any page is built.
 */
#include "cmd/examples/pellix/app/kit.hpp"

#include <cstdint>
#include <utility>

#include "cmd/examples/pellix/app/data.hpp"
#include "vdom/signal.hpp"
#include "vdom/tags.hpp"
#include "webui/accordion.hpp"
#include "webui/alerts.hpp"
#include "webui/badges.hpp"
#include "webui/buttons.hpp"
#include "webui/cards.hpp"
#include "webui/forms.hpp"
#include "webui/icons.hpp"
#include "webui/menu.hpp"
#include "webui/modal.hpp"
#include "webui/prettytable.hpp"
#include "webui/tabs.hpp"
#include "webui/toggleswitch.hpp"
#include "webui/tooltips.hpp"

namespace app {

using namespace vorn::vdom;
using namespace vorn::webui;

namespace {

// The kit draws the e-mail field's prefix with the icon "envelope" but does not ship one; without
// it the Email field shows an empty grey box. Registered while static objects are initialised,
// before main and before any render thread starts, so the unlocked registry is never written
// while another thread reads it. The registry itself is built on first use, so the order of
// initialisation across translation units does not matter.
[[maybe_unused]] const bool envelopeRegistered = [] {
  // The name must stay exactly "envelope", since that is the name the e-mail field looks up.
  RegisterIcon("envelope", "0 0 24 24",
               strokePath("M4.5 5.25h15A1.5 1.5 0 0 1 21 6.75v10.5a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 "
                          "17.25V6.75a1.5 1.5 0 0 1 1.5-1.5ZM3.75 7.5 12 13.5l8.25-6"));
  // The value means nothing. The variable exists because initialising it is what runs the lambda.
  return true;
}();

// A text cell; its class is the shared padding and size, then the colour.
Node ptCell(Borrowed cls, std::string_view text) { return El("td", Attr("class", cls), Text(text)); }

// Stacks a label above its control. The control is taken by value and moved into the row, so
// callers build it in place, as the form section does.
Node field(std::string_view label, Node control) {
  return row("flex flex-col gap-1", {FormLabel({}, {Text(label)}), std::move(control)});
}

}  // namespace

// Frames one group of the page: a card with a title, then the nodes of `body` in a column with
// even gaps. A group that should run sideways passes a row of its own as a single child, as the
// buttons and badges do.
Node kitSection(std::string_view title, Nodes body) {
  return Card("", {CardHeader("", {Text(title)}), row("flex flex-col gap-4", std::move(body))});
}

// Makes one table row with three cells, matching the three columns that KitPage declares, so a new
// column needs a new cell here. The last cell is built directly because ptCell takes only text and
// this one holds a node. It is right-aligned to agree with the Status column's
// PrettyTableColRight.
Node ptRow(std::string_view name, std::string_view plan, Node status) {
  return El("tr", ptCell(Borrowed{"px-3 py-2 text-sm text-neutral-800"}, name),
            ptCell(Borrowed{"px-3 py-2 text-sm text-neutral-600"}, plan),
            El("td", Attr("class", "px-3 py-2 text-sm text-right"), std::move(status)));
}

// vorn:page path=/kit layout=app order=5
PageRender KitPage(Deps d) {
  // The signals are made here, outside the render function, so they keep their values between
  // draws. Made inside it, they would return to their starting values each time the page is drawn.
  auto tab = NewSignal<int64_t>(0);
  auto acc = NewSignal<int64_t>(0);
  auto notify = NewSignal<bool>(true);
  // Must be one of the keys given to SegmentedButtons below, which are "day", "week" and "month".
  auto span = NewSignal<std::string>("week");
  auto modalOpen = NewSignal<bool>(false);
  auto menuOpen = NewSignal<bool>(false);
  auto name = NewSignal<std::string>("");
  auto email = NewSignal<std::string>("");
  // Must be one of the FormOption values below, so that the select starts on an existing choice.
  auto plan = NewSignal<std::string>("pro");
  // The handles are captured by value, so they outlive this call, and the callbacks built in each
  // draw copy them again for the same reason.
  return [=]() -> Node {
    // Each text is read once per draw and used twice, in its control and in the "Live" line, so
    // the two cannot disagree within one draw.
    const std::string nameNow = name->Get();
    const std::string emailNow = email->Get();
    const std::string planNow = plan->Get();

    Node header = Div(
        H2(Attr("class", "text-2xl font-semibold tracking-tight text-text-heading"), Text("UI Kit")),
        P(Attr("class", "mt-1 text-neutral-500"),
          Text("The vorn/webui components, styled entirely with utility classes. Interactive components "
               "are driven by signals; overlays and floating elements render in their static form (see the "
               "note at the bottom of the page).")));

    // These buttons have no OnClick and only show the variants; the one with the plus icon also
    // has no text. The options are designated initialisers, which C++ accepts only in the order
    // the struct declares its members, so a new option has to go in its proper place.
    Node buttons = kitSection(
        "Buttons",
        {row("flex flex-wrap items-center gap-2",
             {Button({.Color = "primary", .Text = "Primary"}), Button({.Color = "green", .Text = "Green"}),
              Button({.Color = "red", .Text = "Red"}), Button({.Color = "blue", .Text = "Blue"}),
              Button({.Color = "neutral", .Text = "Neutral"})}),
         row("flex flex-wrap items-center gap-2",
             {Button({.Color = "primary", .Outline = true, .Text = "Outline"}),
              Button({.Color = "red", .Outline = true, .Text = "Danger"}),
              Button({.Color = "green", .Small = true, .Icon = "check", .Text = "Small + icon"}),
              Button({.Color = "neutral", .Icon = "plus"}),
              Button({.Color = "primary", .Text = "Disabled", .Disabled = true})})});

    Node badges = kitSection(
        "Badges", {row("flex flex-wrap items-center gap-2",
                       {Badge({.Color = "green"}, {Text("active")}), Badge({.Color = "red"}, {Text("failed")}),
                        Badge({.Color = "blue"}, {Text("info")}), Badge({.Color = "amber", .Pill = true}, {Text("pending")}),
                        Badge({.Color = "neutral"}, {Text("default")}), Badge({.Color = "muted"}, {Text("muted")})})});

    // The second argument is the header, and an empty one gives an alert without it, as in the
    // green example.
    Node alerts = kitSection("Alerts", {Alert("blue", "Heads up", {Text("An informational message with a header.")}),
                                        Alert("green", "", {Text("A success alert without a header.")}),
                                        Alert("yellow", "Warning", {Text("Something needs your attention.")}),
                                        Alert("red", "Error", {Text("Something went wrong.")})});

    // Both controls show the value passed in and report a change through the callback. If a
    // callback did not write its signal, the next draw would pass the old value again.
    Node toggles = kitSection(
        "Toggles & segmented control",
        {ToggleSwitch(
             notify->Get(), [notify](bool on) { notify->Set(on); }, "Email notifications",
             "Send me product updates", false, ""),
         SegmentedButtons(
             {{"day", "Day", ""}, {"week", "Week", ""}, {"month", "Month", ""}}, span->Get(),
             [span](const std::string& v) { span->Set(v); }, false, "max-w-xs")});

    // Makes the text of one tab. All three panels are built on every draw, whichever tab is
    // active, so a costly panel would be paid for even when it is not the active one.
    auto panel = [](const char* text) { return P(Attr("class", "pt-3 text-sm text-neutral-600"), Text(text)); };
    // The index that OnTabChange reports is stored unchanged and comes back as ActiveIndex in the
    // next draw. The items must therefore keep the same order from draw to draw, or the stored
    // index would point to another tab.
    Node tabs = kitSection(
        "Tabs", {TabGroup({.Items = {{"Overview", 0, panel("The overview panel.")},
                                     {"Details", 0, panel("The details panel.")},
                                     {"Activity", 3, panel("The activity panel (3 new).")}},
                           .ActiveIndex = tab->Get(),
                           .OnTabChange = [tab](int64_t i) { tab->Set(i); }})});

    // Like `panel` but without the top padding.
    auto answer = [](const char* text) { return P(Attr("class", "text-sm text-neutral-600"), Text(text)); };
    // One index serves the whole group, not one flag per item. It is stored just as
    // SingleAccordion reports it, with no range check or translation here.
    Node accordion = kitSection(
        "Accordion",
        {SingleAccordion({{"What is orvik?", answer("A tiny UI engine compiled to WebAssembly."), false},
                          {"Is it isomorphic?",
                           answer("Yes: the same code renders on the server and hydrates in the client."), false},
                          {"How is it styled?",
                           answer("With utility classes, compiled by the framework's own stylesheet engine."), false}},
                         acc->Get(), [acc](int64_t i) { acc->Set(i); })});

    // Typed text goes through the signal and back. Typing "Mi" as the name sets the signal to
    // "Mi", and the next draw passes it as Value and prints name="Mi" in the line below. A
    // placeholder never reaches the signal, so on the first draw that line reads name="" email=""
    // plan="pro".
    Node forms = kitSection(
        "Forms",
        {row("grid gap-4 sm:grid-cols-3",
             {field("Name", FormInput({.Value = nameNow,
                                       .Placeholder = "Mira Castellane",
                                       .OnInput = [name](const std::string& v) { name->Set(v); }})),
              field("Email", FormEmailInput({.Value = emailNow,
                                             .Placeholder = "mira@example.com",
                                             .OnInput = [email](const std::string& v) { email->Set(v); }},
                                            true)),
              field("Plan", FormSelect({.Value = planNow, .OnChange = [plan](const std::string& v) { plan->Set(v); }},
                                       {FormOption("free", "Free", false), FormOption("pro", "Pro", false),
                                        FormOption("enterprise", "Enterprise", false)}))}),
         P(Attr("class", "text-xs text-neutral-500"),
           Text("Live: name=\"" + nameNow + "\"  email=\"" + emailNow + "\"  plan=\"" + planNow + "\""))});

    // The column list and the rows are matched by position: Name, Plan, Status, in the order ptRow
    // emits its cells.
    Node table = kitSection(
        "Table",
        {PrettyTable({{"Name"}, {"Plan"}, {"Status", PrettyTableColRight}},
                     {.Size = PrettyTableSizeDefault,
                      .Shadow = false,
                      .Hover = true,
                      .Alternate = true,
                      .HeaderBorderY = true,
                      .SurroundingBorder = true,
                      .BorderX = false,
                      .BorderY = false,
                      .Color = PrettyTableColorDefault,
                      .TableLayoutAuto = false},
                     {ptRow("Mira Castellane", "Pro", Badge({.Color = "green"}, {Text("active")})),
                      ptRow("Jonas Petrelli", "Free", Badge({.Color = "neutral"}, {Text("trial")})),
                      ptRow("Edda Stroud", "Enterprise", Badge({.Color = "blue"}, {Text("invited")}))})});

    // Shared by the three menu items. It sets false and does not toggle, so choosing an item
    // leaves the menu closed even if the click is handled twice.
    auto closeMenu = [menuOpen] { menuOpen->Set(false); };
    // The menu's click handler reads menuOpen when the click happens, not when the page is drawn,
    // so it flips the current state even if the drawn page is out of date. It belongs to
    // MenuTrigger, and the button inside has no handler of its own, because a second toggle on the
    // same click would undo the first. The modal's node is built on every draw with IsOpen
    // carrying its state; the open button and OnClose write the same signal.
    Node overlays = kitSection(
        "Overlays (interactive)",
        {row("flex flex-wrap items-center gap-4",
             {Button({.Color = "primary", .Text = "Open modal", .OnClick = [modalOpen] { modalOpen->Set(true); }}),
              Menu("relative inline-block",
                   {MenuTrigger([menuOpen] { menuOpen->Set(!menuOpen->Get()); }, "",
                                {Button({.Color = "white", .Text = "Menu ▾"})}),
                    MenuContent(menuOpen->Get(), "bottom-start", "",
                                {MenuItem({.Icon = "check", .OnClick = closeMenu}, {Text("Profile")}),
                                 MenuItem({.OnClick = closeMenu}, {Text("Settings")}), MenuDivider(""),
                                 MenuItem({.OnClick = closeMenu}, {Text("Sign out")})})}),
              HoverTooltip(Span(Text("A CSS-only tooltip")), "top", "",
                           {Button({.Color = "neutral", .Outline = true, .Text = "Hover me"})})}),
         Modal({.IsOpen = modalOpen->Get(),
                .OnClose = [modalOpen] { modalOpen->Set(false); },
                .Size = "medium",
                .CenterOnScreen = false,
                .Header = El("h3", Attr("class", "text-lg font-semibold text-text-heading"), Text("Example modal"))},
               {P(Attr("class", "text-neutral-600"),
                  Text("This modal is toggled by a signal; the backdrop and close button round-trip through "
                       "OnClose."))})});

    Node note = Alert("gray", "About this page",
                      {Text("Floating and positioned components (menus, tooltips, modals, dropdowns) are built from "
                            "structure, utility classes and signal and event wiring only: the runtime has no "
                            "floating-positioning library, no portals and no element measurement, so their "
                            "positioning is approximated with static classes.")});

    // This list alone sets the order of the sections on the page. A section built above but not
    // named here would not appear.
    return Div(Attr("class", "space-y-8"), header, buttons, badges, alerts, toggles, tabs, accordion, forms, table,
               overlays, note);
  };
}

}  // namespace app
