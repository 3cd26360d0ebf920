// Signals: typed value cells that a component's constructor makes and its render function reads,
// and the collection that lets a server component survive between two requests.
//
//   auto count = vorn::vdom::NewSignal<int64_t>(0);
//   return [count] {
//     return El("button", On("click", [count] { count->Update([](int64_t n) { return n + 1; }); }),
//               Text(std::to_string(count->Get())));
//   };
//
// A signal keeps no list of readers: every change calls the one process-wide `Schedule` hook,
// which a runtime that re-renders on change installs (the browser client does; the server never
// does, so there a change only stores the value).
//
// Collection: between `BeginCollect(state)` and `EndCollect()` every new signal made on the same
// thread is adopted, in creation order; the n-th one is restored from state entry n (the JSON
// text of its value) and `Snapshot()` later gives the entries back. Signals are matched by
// creation order alone, so make one signal per statement: C++ leaves the order in which function
// arguments are evaluated unspecified.
//
// The active collector is per thread, so a page built on one request thread is never adopted
// into a collection that another thread has open. A signal itself takes no lock: one thread at
// a time uses it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json/json.hpp"

namespace vorn::vdom {

// The process-wide change hook: empty until a runtime installs it (`Schedule() = fn;`), which
// must happen before any signal changes. `Set` and `Update` call it once per call.
std::function<void()>& Schedule();

namespace internal {
// What the collector needs from a cell of any value type.
class signalState {
 public:
  virtual ~signalState() = default;
  // Replaces the value by decoding `bytes`; anything that does not decode leaves it as it is.
  virtual void restoreFrom(std::string_view bytes) = 0;
  // The JSON text of the current value.
  virtual std::string snapshot() const = 0;
};
// Hands a new cell to this thread's active collector, if any.
void adoptIntoActive(const std::shared_ptr<signalState>& s);
void runSchedule();
}  // namespace internal

// A value cell, shared by reference between the constructor that makes it and the functions
// that capture it. Make one with NewSignal.
template <class T>
class Signal final : public internal::signalState {
 public:
  explicit Signal(T initial) : v(std::move(initial)) {}
  // A cell is shared by reference; a copy would be a second, unrelated cell.
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  // The current value (a copy, so a later Set never changes what the caller holds).
  T Get() const { return v; }
  // Stores x, then calls Schedule if installed; also when x equals the current value.
  void Set(T x) {
    v = std::move(x);
    internal::runSchedule();
  }
  // Set(f(Get())).
  template <class F>
  void Update(F&& f) {
    Set(std::forward<F>(f)(Get()));
  }

 private:
  // A posted entry is decoded into a copy and kept only when it decodes without error, so an
  // empty, malformed, wrongly shaped, too deep or too large entry leaves the value untouched.
  void restoreFrom(std::string_view bytes) override {
    T next = v;
    if (json::Decode(bytes, next).failed()) return;
    v = std::move(next);
  }
  // Encoding cannot fail for the value types in use; if it ever did the entry would be empty,
  // which restores as "keep the initial value".
  std::string snapshot() const override {
    std::string out;
    if (json::Append(out, v).failed()) return std::string();
    return out;
  }

  T v;
};

// A new cell holding `initial`. While a collector is active on this thread the cell is adopted
// and may take its value from the posted state at once.
template <class T>
std::shared_ptr<Signal<T>> NewSignal(T initial) {
  auto s = std::make_shared<Signal<T>>(std::move(initial));
  internal::adoptIntoActive(s);
  return s;
}

// One collection: the posted state entries and the cells adopted so far, in creation order.
class Collector {
 public:
  explicit Collector(std::vector<std::string> restore) : restore_(std::move(restore)) {}

  // One entry per adopted cell, in adoption order: the JSON text of its current value. May be
  // called after EndCollect, and as often as needed.
  std::vector<std::string> Snapshot() const;

  // Number of cells adopted so far.
  std::size_t size() const { return sigs_.size(); }

 private:
  friend void internal::adoptIntoActive(const std::shared_ptr<internal::signalState>& s);
  // The next cell takes entry idx_ when there is one; the index advances either way.
  void adopt(const std::shared_ptr<internal::signalState>& s);

  std::vector<std::string> restore_;
  std::size_t idx_ = 0;
  std::vector<std::shared_ptr<internal::signalState>> sigs_;
};

// Makes a collector over `restore` (one entry per cell, possibly none) and makes it this
// thread's active collector, replacing any other. Whoever begins a collection keeps other
// collections on this thread out until it ends.
std::shared_ptr<Collector> BeginCollect(std::vector<std::string> restore);
// Ends this thread's collection; the collector keeps its cells and can still be snapshotted.
void EndCollect();
// Whether a collection is active on this thread (a signal made now would be adopted).
bool Collecting();

}  // namespace vorn::vdom
