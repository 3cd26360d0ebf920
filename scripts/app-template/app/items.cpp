// A list page and the page of one item: a path with a parameter (/items/{id}), a query
// (?tab=history) and titles.
#include <cstdint>
#include <string>
#include <vector>

#include "app/deps.hpp"
#include "app/layouts.hpp"
#include "vdom/signal.hpp"
#include "vdom/tags.hpp"
#include "webui/buttons.hpp"
#include "webui/cards.hpp"
#include "webui/forms.hpp"

namespace app {

using namespace vorn::vdom;
using namespace vorn::webui;

namespace {

struct item {
  std::string id, name, note;
};

const std::vector<item>& items() {
  static const std::vector<item> all = {
      {"1", "Compass", "Points north, mostly."},
      {"2", "Lantern", "Lights the way after dark."},
      {"3", "Rope", "Thirty metres of it."},
  };
  return all;
}

const item* findItem(const std::string& id) {
  for (const auto& i : items())
    if (i.id == id) return &i;
  return nullptr;
}

}  // namespace

// The list: its filter is the page's state, kept while another page is shown.
// vorn:page path=/items layout=app order=2 static title="Items"
PageRender ItemsPage(Deps d) {
  auto filter = NewSignal<std::string>("");
  return [d, filter]() -> Node {
    std::vector<Node> rows;
    for (const auto& i : items()) {
      if (i.name.find(filter->Get()) == std::string::npos) continue;
      rows.push_back(Li(Link(d, "/items/" + i.id, Text(i.name), "text-primary hover:underline")));
    }
    return Div(Attr("class", "items space-y-4"),
               H2(Attr("class", "text-2xl font-semibold tracking-tight text-text-heading"), Text("Items")),
               FormInput({.Value = filter->Get(),
                          .Placeholder = "Filter by name",
                          .Name = "filter",
                          .OnInput = [filter](const std::string& v) { filter->Set(v); }}),
               Ul(Attr("class", "list-disc space-y-1 pl-6"), std::move(rows)));
  };
}

// One item, by the {id} of its path; `static`, so the server renders every /items/... path.
// The tab comes from the query: /items/2?tab=history.
// vorn:page path=/items/{id} layout=app order=3 static title="Item {id}"
PageRender ItemPage(Deps d) {
  // Made for this item, and afresh on each visit; a hot swap keeps it while the page is shown.
  auto basket = NewSignal<int64_t>(0);
  return [d, basket]() -> Node {
    const std::string id = d.Param("id");
    const item* it = findItem(id);
    const bool history = d.Query("tab") == "history";
    const std::string here = "/items/" + id;
    const char* tab = "rounded-default px-3 py-1 text-sm no-underline text-text-muted hover:bg-neutral-100";
    const char* activeTab = "active rounded-default px-3 py-1 text-sm no-underline bg-neutral-100 text-text-heading";
    return Div(Attr("class", "item space-y-4"),
               H2(Attr("class", "text-2xl font-semibold tracking-tight text-text-heading"), Text("Item " + id)),
               Card("", {P(Attr("class", "item-name text-text-body"), Text(it ? it->name : "There is no item " + id + "."))}),
               Div(Attr("class", "flex gap-2"),
                   Link(d, here, Text("Details"), history ? tab : activeTab),
                   Link(d, here + "?tab=history", Text("History"), history ? activeTab : tab)),
               P(Attr("class", "item-tab text-text-muted"),
                 Text(history ? "No changes yet." : (it ? it->note : std::string("Nothing to show.")))),
               Div(Attr("class", "basket flex items-center gap-3"),
                   Span(Attr("class", "text-text-body"), Text("In your basket: ")),
                   Strong(Attr("class", "badge rounded-full bg-primary px-2.5 py-0.5 text-sm font-semibold text-white"),
                          Text(std::to_string(basket->Get()))),
                   Button({.Color = "primary", .Small = true, .Text = "+", .OnClick = [basket] { basket->Set(basket->Get() + 1); }})),
               Link(d, "/items", Text("← All items"), "text-primary hover:underline"));
  };
}

}  // namespace app
