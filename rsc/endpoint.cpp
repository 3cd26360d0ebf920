#include "rsc/endpoint.hpp"

#include <exception>
#include <utility>
#include <vector>

#include "platform/gob/gob.hpp"
#include "platform/log/log.hpp"
#include "rsc/posted_request.hpp"
#include "rsc/registry.hpp"
#include "rsc/render_ids.hpp"
#include "rsc/server_event.hpp"
#include "rsc/wire.hpp"
#include "vdom/signal.hpp"

namespace vorn::rsc {

std::mutex renderMu;

namespace {

// Ends the collection on every way out of the construction step, a throw included, so a
// failed request never leaves this thread adopting signals into a dead collector.
class openCollection {
 public:
  explicit openCollection(std::vector<std::string> state)
      : collector_(vorn::vdom::BeginCollect(std::move(state))) {}
  ~openCollection() { end(); }
  openCollection(const openCollection&) = delete;
  openCollection& operator=(const openCollection&) = delete;

  void end() {
    if (open_) vorn::vdom::EndCollect();
    open_ = false;
  }
  const vorn::vdom::Collector& collector() const { return *collector_; }

 private:
  std::shared_ptr<vorn::vdom::Collector> collector_;
  bool open_ = true;
};

// A component whose render function is empty renders nothing.
vorn::vdom::Node renderOnce(const RenderFunc& render) { return render ? render() : nullptr; }

// Everything that runs component code, under the lock.
Response run(const Factory& factory, const postedRequest& req, std::vector<std::string> state) {
  std::lock_guard<std::mutex> lock(renderMu);
  openCollection collection(std::move(state));
  RenderFunc render = factory();
  collection.end();

  if (req.Kind == "event") {
    Rendered first = renderIDs(renderOnce(render));
    auto node = first.handlers.find(req.NodeID);
    if (node != first.handlers.end()) {
      auto h = node->second.find(req.Event);
      if (h != node->second.end() && h->second) {
        serverEvent ev(req.Value);
        h->second(ev);
      }
    }
  }

  Response resp;
  resp.Tree = renderIDs(renderOnce(render)).root;
  for (auto& entry : collection.collector().Snapshot()) resp.State.emplace_back(entry.begin(), entry.end());
  return resp;
}

// The posted entries as the collector takes them; the posted copy goes as soon as they are.
std::vector<std::string> takeState(postedState& posted) {
  std::vector<std::string> state;
  state.reserve(posted.size());
  for (size_t i = 0; i < posted.size(); ++i) state.emplace_back(posted[i]);
  postedState().swap(posted);
  return state;
}

}  // namespace

Answer answer(std::string_view body) {
  if (body.size() > maxBodyBytes) return {Answer::Kind::TooLarge, {}};
  postedRequest req;
  // Only a registered name goes into the log; a posted one could hold anything.
  std::string component = "(none)";
  // Component code may throw, and decoding and encoding allocate: nothing escapes to the
  // caller, and the lock and the collection are already released by the time we get here.
  try {
    if (auto err = vorn::gob::Decode(body, req); err.failed()) {
      return {req.State.overLimit() ? Answer::Kind::TooLarge : Answer::Kind::BadRequest, {}};
    }
    // What the entries cost once taken is charged against the body limit.
    if (body.size() + req.State.size() * stateEntryCost > maxBodyBytes) return {Answer::Kind::TooLarge, {}};
    Factory factory = lookup(req.Name);
    if (!factory) return {Answer::Kind::NotFound, {}};
    component = req.Name;
    Response resp = run(factory, req, takeState(req.State));
    return {Answer::Kind::Ok, vorn::gob::Encode(resp)};
  } catch (const std::exception& e) {
    vorn::log::Printf("rsc: component %s failed: %s", component.c_str(), e.what());
  } catch (...) {
    vorn::log::Printf("rsc: component %s failed", component.c_str());
  }
  return {Answer::Kind::Failed, {}};
}

}  // namespace vorn::rsc
