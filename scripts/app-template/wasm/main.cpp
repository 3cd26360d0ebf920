// The browser client: the same application as the server's, built for wasm32 into
// wwwroot/app.wasm. It takes over the server-rendered #app, moves between pages with the
// History API (the page of a pattern is built for each new set of parameters), sets the
// document's title, and keeps the pages' state across a hot swap.
#include <cstdio>
#include <memory>
#include <string>

#include "app/deps.hpp"
#include "app/routes.hpp"
#include "route/client_pages.hpp"
#include "wasmruntime/client.hpp"
#include "wasmruntime/mount.hpp"
#include "wasmruntime/navigate.hpp"
#include "wasmruntime/state.hpp"
#include "wasmruntime/transport.hpp"

void vorn::wasmruntime::clientMain() {
  InstallTransports();

  app::Deps d;
  d.Path = [] { return CurrentPath(); };
  d.RawQuery = [] { return CurrentQuery(); };
  d.Navigate = [](const std::string& link) { Navigate(link); };

  // The fixed pages are built once for the client's life and collected, and so is the page of
  // a pattern that is shown: a hot swap carries their signals over.
  vorn::route::ClientPages::Keeper keeper{CollectPageState, DropPageState};
  auto pages = std::make_shared<vorn::route::ClientPages>(app::Pages(), d, keeper);
  CollectState([&] { pages->Build(); });

  if (!Mount("app", [pages] {
        vorn::vdom::Node view = pages->Render();
        SetTitle(pages->Title());
        return view;
      }))
    std::fprintf(stderr, "@NAME@: the document has no element with id \"app\"\n");
}
