// How long ago the page behind a live-reload socket was loaded, as its script tells it.
//
// The script connects to "/livereload?age=<ms>": the milliseconds since the page's navigation
// began (performance.now()), a whole number. A server that took over from its previous program
// swaps in the new client only in pages loaded before it did: a page loaded since has that
// client already. The socket that joins without it (an older script, a client of another kind)
// is taken for a page loaded long ago.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace vorn::wasmdevserver::livereload {

// The age in a request's query ("age=1500" among the parameters, the first one of that name):
// nullopt when there is none, or its value is not one to nine decimal digits.
std::optional<std::chrono::milliseconds> pageAge(std::string_view rawQuery);

}  // namespace vorn::wasmdevserver::livereload
