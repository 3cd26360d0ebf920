// A client that exercises the runtime's mounting and patching on its own, for the browser
// tests (tests/browser/runtime_test.mjs). Its first render is also written, by hand, as the
// server markup of the test page, so that the take-over can be checked node by node.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "httputil/fetch.hpp"
#include "vdom/el.hpp"
#include "vdom/signal.hpp"
#include "vdom/tags.hpp"
#include "wasmruntime/client.hpp"
#include "wasmruntime/fetch.hpp"
#include "wasmruntime/mount.hpp"
#include "wasmruntime/navigate.hpp"
#include "wasmruntime/state.hpp"
#include "wasmruntime/timer.hpp"
#include "wasmruntime/transport.hpp"

using namespace vorn::vdom;
namespace rt = vorn::wasmruntime;

namespace {

struct state {
  std::shared_ptr<Signal<int64_t>> items;     // list length
  std::shared_ptr<Signal<std::string>> text;  // the controlled input
  std::shared_ptr<Signal<bool>> raw;          // raw markup or children
  std::shared_ptr<Signal<bool>> strong;       // <span> or <strong> at one position
  std::shared_ptr<Signal<int64_t>> clicks;    // set 100 times per click
  std::shared_ptr<Signal<std::string>> picked;
  std::shared_ptr<Signal<std::string>> fetched;
  std::shared_ptr<Signal<std::string>> fetchError;
  std::shared_ptr<Signal<std::string>> gobResult;
  std::shared_ptr<Signal<std::string>> timer;
};

int64_t renders = 0;

// A handler that stops the client: the fault tests look for its name in the stack, and for the
// state from before its event after the next swap.
[[gnu::noinline]] void faultingHandler(const std::shared_ptr<Signal<int64_t>>& items) {
  items->Set(99);
  __builtin_trap();
}

Node button(const char* id, const char* label, std::function<void()> fn) {
  return El("button", Attr("id", id), Attr("type", "button"), On("click", std::move(fn)), Text(label));
}

Node view(const state& s) {
  renders++;
  std::vector<Node> items;
  for (int64_t i = 0; i < s.items->Get(); i++) items.push_back(Li(Text("item " + std::to_string(i))));
  auto text = s.text;
  auto picked = s.picked;
  return Div(
      Attr("class", "root"),
      P(Attr("id", "renders"), Text(std::to_string(renders))),
      Ul(Attr("id", "list"), items),
      button("more", "more", [n = s.items] { n->Update([](int64_t v) { return v + 1; }); }),
      button("less", "less", [n = s.items] { n->Update([](int64_t v) { return v > 0 ? v - 1 : 0; }); }),
      // Stores the text upper-cased: the field must show what the state says.
      El("input", Attr("id", "field"), Attr("type", "text"), Prop("value", text->Get()),
         OnEvent("input", [text](Event& e) {
           std::string v = e.Value();
           for (auto& c : v)
             if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
           text->Set(v);
         })),
      P(Attr("id", "echo"), Text(text->Get())), s.raw->Get() ? Div(Attr("id", "mixed"), Raw("<em>raw</em> markup")) : Div(Attr("id", "mixed"), Span(Text("child")), Text(" nodes")), button("toggle-raw", "raw", [r = s.raw] { r->Set(!r->Get()); }), s.strong->Get() ? El("strong", Attr("id", "kind"), Text("strong")) : Span(Attr("id", "kind"), Attr("class", "plain"), Text("span")), button("toggle-kind", "kind", [k = s.strong] { k->Set(!k->Get()); }), El("svg", Attr("id", "pic"), Attr("width", "10"), Attr("height", "10"), El("circle", Attr("cx", "5"), Attr("cy", "5"), Attr("r", "4"))), P(Attr("id", "clicks"), Text(std::to_string(s.clicks->Get()))), button("burst", "burst", [c = s.clicks] {
        for (int i = 0; i < 100; i++) c->Update([](int64_t v) { return v + 1; });
      }),
      A(Attr("id", "link"), Attr("href", "/elsewhere"), OnEvent("click", [](Event& e) {
          e.PreventDefault();
          rt::Navigate("/moved");
        }),
        Text("go")),
      P(Attr("id", "path"), Text(rt::CurrentPath())), El("select", Attr("id", "pick"), Prop("value", picked->Get()), OnEvent("change", [picked](Event& e) { picked->Set(e.Value()); }), El("option", Attr("value", "a"), Text("A")), El("option", Attr("value", "b"), Text("B"))), P(Attr("id", "picked"), Text(picked->Get())), button("fetch", "fetch", [f = s.fetched, failed = s.fetchError] {
        rt::Fetch({.Method = "POST", .URL = "/echo", .ContentType = "text/plain", .Body = "ping"},
                  [f](vorn::Result<rt::FetchResponse> r) {
                    f->Set(r.ok() ? std::to_string(r->Status) + " " + r->Body : "error " + r.error().message());
                  });
        // A URL that fetch() refuses outright: no response, so an error.
        rt::Fetch({.URL = "http://:bad"}, [e = failed](vorn::Result<rt::FetchResponse> r) {
          e->Set(r.ok() ? "answered" : r.error().message());
        });
      }),
      P(Attr("id", "fetched"), Text(s.fetched->Get())), P(Attr("id", "fetch-error"), Text(s.fetchError->Get())),
      // Through httputil's slot: a non-success status is an error, and the callback never runs
      // inside the code that started the fetch.
      button("fetch-gob", "fetch gob", [f = s.gobResult] {
        auto returned = std::make_shared<bool>(false);
        vorn::httputil::FetchGob<std::vector<std::string>>(
            "/missing.gob", [f, returned](std::vector<std::string>, vorn::Error err) {
              f->Set(std::string(*returned ? "after return: " : "inside the call: ") + err.message());
            });
        *returned = true;
      }),
      P(Attr("id", "gob-result"), Text(s.gobResult->Get())), button("timer", "timer", [t = s.timer] {
        int32_t cancelled = rt::SetTimeout(20, [t] { t->Set("cancelled timer fired"); });
        rt::SetTimeout(1, [t] { t->Set("fired"); });
        rt::ClearTimeout(cancelled);
      }),
      P(Attr("id", "timed"), Text(s.timer->Get())), button("trap", "trap", [n = s.items] { faultingHandler(n); }));
}

}  // namespace

void vorn::wasmruntime::clientMain() {
  rt::InstallTransports();
  auto s = std::make_shared<state>();
  rt::CollectState([&] {
    s->items = NewSignal<int64_t>(2);
    s->text = NewSignal<std::string>("");
    s->raw = NewSignal<bool>(false);
    s->strong = NewSignal<bool>(false);
    s->clicks = NewSignal<int64_t>(0);
    s->picked = NewSignal<std::string>("b");
    s->fetched = NewSignal<std::string>("");
    s->fetchError = NewSignal<std::string>("");
    s->gobResult = NewSignal<std::string>("");
    s->timer = NewSignal<std::string>("");
  });
  rt::Mount("app", [s] { return view(*s); });
}
