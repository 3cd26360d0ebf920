// The entry point every browser client defines.
//
// The runtime's start export calls `clientMain()` once, after static constructors ran and the
// carried-over state (after a hot swap) is in place. A client typically makes its pages inside
// `CollectState` and then `Mount`s its shell:
//
//   void vorn::wasmruntime::clientMain() {
//     std::shared_ptr<Pages> pages;
//     CollectState([&] { pages = makePages(); });
//     Mount("app", [pages] { return pages->render(); });
//   }
#pragma once

namespace vorn::wasmruntime {

// Defined by the client program.
void clientMain();

}  // namespace vorn::wasmruntime
