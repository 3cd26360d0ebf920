// The pages of a running browser client: which one the address shows, and their state.
//
// Pages of fixed paths (and the not-found page) are built once, so each keeps its state while
// another one is shown. A page of a pattern is built for the parameters of the address, and
// built anew when they change (moving from /items/1 to /items/2 shows item 2's page, fresh)
// and on every visit.
//
//   auto pages = std::make_shared<ClientPages>(app::Pages(), d, keeper);
//   CollectState([&] { pages->Build(); });    // fixed pages' signals survive a hot swap
//   Mount("app", [pages] { auto view = pages->Render(); SetTitle(pages->Title()); return view; });
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "route/deps.hpp"
#include "route/pages.hpp"

namespace vorn::route {

class ClientPages {
 public:
  // How a page of a pattern is built, so that its state can outlive this instance (the browser
  // client's hot swap): `Build(key, build)` runs `build`, which makes the page, and `key` names
  // the page and its parameters; `Drop()` says that no such page is shown (on every render of
  // another page). Either may be absent.
  struct Keeper {
    std::function<void(const std::string& key, const std::function<void()>& build)> Build;
    std::function<void()> Drop;
  };

  // `base` gives the address (Path, RawQuery) and Navigate; `table` outlives this.
  ClientPages(const PageTable& table, Deps base, Keeper keeper = {});

  // Builds every page of a fixed path, in route order, and the not-found page.
  void Build();

  // The page for the current address inside its layout.
  vdom::Node Render();

  // The title of the page the last Render showed ("" for none).
  const std::string& Title() const { return title_; }

 private:
  const PageTable& table_;
  Deps base_;
  Keeper keeper_;
  std::vector<PageRender> fixed_;  // by index into table_.pages(); empty for patterns
  PageRender notFound_;
  void forgetCurrent();

  // The page of a pattern built last, and for which parameters.
  const Page* current_ = nullptr;
  Params currentParams_;
  PageRender currentRender_;
  std::string title_;
};

}  // namespace vorn::route
