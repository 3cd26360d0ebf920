// The browser client: the same application as the server's, built for wasm32 into
// wwwroot/app.wasm. It takes over the server-rendered #app and keeps every page's state across
// a hot swap.
#include <cstdio>
#include <memory>
#include <string>

#include "app/deps.hpp"
#include "app/routes.hpp"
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

  // Built once for the client's life and collected, so a hot swap carries every signal over.
  auto routes = std::make_shared<app::RouteTable>();
  CollectState([&] { *routes = app::Routes(d); });

  if (!Mount("app", [d, routes] { return app::Shell(d, *routes); }))
    std::fprintf(stderr, "@NAME@: the document has no element with id \"app\"\n");
}
