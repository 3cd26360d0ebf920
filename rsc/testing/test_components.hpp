// Components the endpoint's tests and fuzz target register: a counter shaped like the
// application's server counter, an echo of posted event values, and components that throw
// at each stage.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/record/testing/records.hpp"
#include "rsc/registry.hpp"
#include "vdom/el.hpp"
#include "vdom/signal.hpp"

namespace vorn::rsc::testing {

using ::vorn::record::testing::clickPoint;

// count (0), then points ([]). "−" is node 1, "+" node 2. T is the point's position in the
// list rather than a clock, so answers are deterministic.
inline RenderFunc Counter() {
  using namespace vorn::vdom;
  auto count = NewSignal<int64_t>(0);
  auto points = NewSignal<std::vector<clickPoint>>({});
  auto bump = [count, points](int64_t delta) {
    count->Set(count->Get() + delta);
    auto p = points->Get();
    p.push_back({static_cast<int64_t>(p.size()), count->Get()});
    points->Set(std::move(p));
  };
  return [count, points, bump] {
    return El("div", Attr("class", "card"),
              El("div", El("span", Text("Server counter: ")), El("strong", Text(std::to_string(count->Get()))),
                 El("button", On("click", [bump] { bump(-1); }), Text("−")),
                 El("button", On("click", [bump] { bump(1); }), Text("+"))),
              El("div", Raw(points->Get().empty() ? "<span>none</span>" : "<svg></svg>")));
  };
}

// text (""). Node 1 is an input whose "input" and "change" handlers store the event's value;
// it also carries a property, which must not travel.
inline RenderFunc Echo() {
  using namespace vorn::vdom;
  auto text = NewSignal<std::string>("");
  return [text] {
    return El("label", El("input", Attr("name", "q"), Prop("value", text->Get()), OnEvent("input", [text](Event& e) { text->Set(e.Value()); }), OnEvent("change", [text](Event& e) { text->Set("changed:" + e.Value()); })),
              Text(text->Get()));
  };
}

inline RenderFunc ThrowsInConstruct() {
  auto s = vorn::vdom::NewSignal<int64_t>(0);
  (void)s;
  throw std::runtime_error("construct");
}

inline RenderFunc ThrowsInRender() {
  auto s = vorn::vdom::NewSignal<int64_t>(0);
  return [s]() -> vorn::vdom::Node { throw std::runtime_error("render"); };
}

// Node 1's click throws.
inline RenderFunc ThrowsInHandler() {
  using namespace vorn::vdom;
  auto s = NewSignal<int64_t>(0);
  return [s] { return El("button", On("click", [] { throw 42; })); };
}

inline RenderFunc Nothing() {
  return [] { return vorn::vdom::Node(); };
}

inline void registerAll() {
  Register("Counter", Counter);
  Register("Echo", Echo);
  Register("ThrowsInConstruct", ThrowsInConstruct);
  Register("ThrowsInRender", ThrowsInRender);
  Register("ThrowsInHandler", ThrowsInHandler);
  Register("Nothing", Nothing);
}

}  // namespace vorn::rsc::testing
