#include "vdom/signal.hpp"

namespace vorn::vdom {
namespace {
// Per thread, so that a page built on one request thread never lands in a collection that
// another thread has open. The slot owns the collector while it is active, so a caller that
// drops its reference before EndCollect leaves nothing dangling.
#if defined(__wasm__)
// The browser client has one thread, and a thread_local with a destructor would need
// __cxa_thread_atexit, which WASI's libc does not provide.
std::shared_ptr<Collector> active;
#else
thread_local std::shared_ptr<Collector> active;
#endif
}  // namespace

std::function<void()>& Schedule() {
  // Constructed on first use: signals made during static initialisation in another translation
  // unit still find a valid (empty) hook.
  static std::function<void()> hook;
  return hook;
}

namespace internal {
void runSchedule() {
  auto& hook = Schedule();
  if (hook) hook();
}

void adoptIntoActive(const std::shared_ptr<signalState>& s) {
  if (active) active->adopt(s);
}
}  // namespace internal

void Collector::adopt(const std::shared_ptr<internal::signalState>& s) {
  if (idx_ < restore_.size()) s->restoreFrom(restore_[idx_]);
  ++idx_;
  sigs_.push_back(s);
}

std::vector<std::string> Collector::Snapshot() const {
  std::vector<std::string> out;
  out.reserve(sigs_.size());
  for (const auto& s : sigs_) out.push_back(s->snapshot());
  return out;
}

std::shared_ptr<Collector> BeginCollect(std::vector<std::string> restore) {
  active = std::make_shared<Collector>(std::move(restore));
  return active;
}

void EndCollect() { active.reset(); }

bool Collecting() { return active != nullptr; }

}  // namespace vorn::vdom
