// The public pages: home (two counters and a kit sampler) and about, and the counter they use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cmd/examples/pellix/app/deps.hpp"
#include "vdom/signal.hpp"

namespace app {

// The page of "/": two independent counters, their derived total, and a few kit components.
// Makes three signals, in this order: the Apples count, the Bananas count, the demo toggle.
PageRender HomePage(Deps d);

// The page of "/about": static text in a card and an alert. Keeps no state.
PageRender AboutPage(Deps d);

// A labelled count with "−" and "+" buttons that update `count` by one. Reads the count once.
vorn::vdom::Node Counter(const std::string& label, std::shared_ptr<vorn::vdom::Signal<int64_t>> count);

// a + b, held at the int64 limits instead of overflowing (counts are unbounded by design, and a
// count restored from posted state may sit at a limit already).
int64_t addClamped(int64_t a, int64_t b);

}  // namespace app
