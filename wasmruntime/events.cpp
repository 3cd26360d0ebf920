#include "wasmruntime/events.hpp"

#include <map>

#include "wasmruntime/handle.hpp"

namespace vorn::wasmruntime {
namespace {

// Ids only grow, so an event that arrives for a listener removed meanwhile finds nothing
// instead of somebody else's handler.
int32_t nextID = 1;

std::map<int32_t, vdom::Handler>& handlers() {
  static std::map<int32_t, vdom::Handler> m;
  return m;
}

class domEvent final : public vdom::Event {
 public:
  explicit domEvent(js::handle ev) : ev_(ev) {}
  void PreventDefault() override { js::preventDefault(ev_); }
  std::string Value() const override {
    return readString([&](char* buf, int32_t cap) { return js::eventValue(ev_, buf, cap); });
  }
  bool PlainClick() const override { return js::eventPlainClick(ev_) != 0; }

 private:
  js::handle ev_;
};

}  // namespace

Listener::Listener(js::handle target, const std::string& name, vdom::Handler h) : id_(nextID++) {
  handlers()[id_] = std::move(h);
  js::listen(target, name.data(), static_cast<int32_t>(name.size()), id_);
}

Listener& Listener::operator=(Listener&& o) noexcept {
  if (this != &o) {
    this->~Listener();
    id_ = std::exchange(o.id_, 0);
  }
  return *this;
}

Listener::~Listener() {
  if (!id_) return;
  js::unlisten(id_);
  handlers().erase(id_);
  id_ = 0;
}

void Listener::set(vdom::Handler h) {
  if (id_) handlers()[id_] = std::move(h);
}

int32_t ListenerCount() { return static_cast<int32_t>(handlers().size()); }

void dispatchEvent(int32_t id, js::handle ev) {
  auto it = handlers().find(id);
  if (it == handlers().end() || !it->second) return;
  // A copy: the handler must outlive anything it triggers, whatever happens to the table.
  vdom::Handler h = it->second;
  domEvent e(ev);
  h(e);
}

}  // namespace vorn::wasmruntime
