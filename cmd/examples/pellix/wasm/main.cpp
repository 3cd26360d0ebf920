// The pellix browser client: the same application as the server's, built for wasm32. It takes
// over the server-rendered #app, keeps the pages live, moves between them with the History API
// and keeps every page's state across a hot swap.
#include <cstdio>
#include <memory>
#include <string>

#include "cmd/examples/pellix/app/deps.hpp"
#include "cmd/examples/pellix/app/routes.hpp"
#include "wasmruntime/client.hpp"
#include "wasmruntime/mount.hpp"
#include "wasmruntime/navigate.hpp"
#include "wasmruntime/state.hpp"
#include "wasmruntime/transport.hpp"

void vorn::wasmruntime::clientMain() {
  InstallTransports();

  app::Deps d;
  d.Path = [] { return CurrentPath(); };
  d.Navigate = [](const std::string& path) { Navigate(path); };

  // Built once for the client's life, so a page keeps its state while another one is shown;
  // collected, so a hot swap carries it over.
  auto routes = std::make_shared<app::RouteTable>();
  CollectState([&] { *routes = app::Routes(d); });

  if (!Mount("app", [d, routes] { return app::Shell(d, *routes); }))
    std::fprintf(stderr, "pellix: the document has no element with id \"app\"\n");
}
