#include "vdom/signal.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/record/record.hpp"
#include "platform/record/testing/records.hpp"

namespace vorn::vdom {
namespace {

// The shapes of the records the application keeps in signals.
using ::vorn::record::testing::clickPoint;
using ::vorn::record::testing::Quote;
using ::vorn::record::testing::repoInfo;

// Installs a counting Schedule hook for one test and removes it afterwards.
struct scheduleCounter {
  int calls = 0;
  scheduleCounter() {
    Schedule() = [this] { ++calls; };
  }
  ~scheduleCounter() { Schedule() = nullptr; }
};

TEST(Signal, SetAndUpdateCallScheduleOncePerCall) {
  auto s = NewSignal<int64_t>(1);
  s->Set(2);  // no hook installed: only the value changes
  EXPECT_EQ(s->Get(), 2);
  {
    scheduleCounter sc;
    s->Set(2);
    EXPECT_EQ(sc.calls, 1) << "also when the value does not change";
    s->Update([](int64_t v) { return v * 10; });
    EXPECT_EQ(s->Get(), 20);
    EXPECT_EQ(sc.calls, 2);
    auto list = NewSignal<std::vector<std::string>>({"a"});
    list->Update([](std::vector<std::string> v) {
      v.push_back("b");
      return v;
    });
    EXPECT_EQ(list->Get(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(sc.calls, 3);
    // Restoring a cell as it is made, and taking a snapshot, are not changes.
    auto c = BeginCollect({"9"});
    auto restored = NewSignal<int64_t>(0);
    EndCollect();
    EXPECT_EQ(restored->Get(), 9);
    EXPECT_EQ(c->Snapshot(), std::vector<std::string>{"9"});
    EXPECT_EQ(sc.calls, 3);
  }
  s->Set(3);
  EXPECT_EQ(s->Get(), 3);
}

// Makes a counter and a click list, the server counter's state, under a collection over
// `restore`, and returns the collector and the cells.
struct counterState {
  std::shared_ptr<Collector> c;
  std::shared_ptr<Signal<int64_t>> count;
  std::shared_ptr<Signal<std::vector<clickPoint>>> clicks;
};
counterState collectCounter(std::vector<std::string> restore) {
  counterState st;
  st.c = BeginCollect(std::move(restore));
  st.count = NewSignal<int64_t>(0);
  st.clicks = NewSignal<std::vector<clickPoint>>({});
  EndCollect();
  return st;
}

TEST(Collect, RestoresByCreationOrder) {
  struct tc {
    const char* name;
    std::vector<std::string> restore;
    int64_t count;
    std::vector<clickPoint> clicks;
    std::vector<std::string> snapshot;
  };
  const std::vector<tc> cases = {
      {"no entries: initial values", {}, 0, {}, {"0", "[]"}},
      {"one entry, two cells", {"5"}, 5, {}, {"5", "[]"}},
      {"both entries",
       {"2", R"([{"T":1700000000123,"V":1},{"T":-9,"V":2}])"},
       2,
       {{1700000000123, 1}, {-9, 2}},
       {"2", R"([{"T":1700000000123,"V":1},{"T":-9,"V":2}])"}},
      {"extra entries ignored", {"1", "[]", "99"}, 1, {}, {"1", "[]"}},
      {"empty entry keeps initial, index still advances", {"", R"([{"T":3,"V":4}])"}, 0, {{3, 4}}, {"0", R"([{"T":3,"V":4}])"}},
      {"not JSON", {"{", "[1,"}, 0, {}, {"0", "[]"}},
      {"wrong shapes", {"\"7\"", R"({"T":1})"}, 0, {}, {"0", "[]"}},
      {"fraction and overflow into an integer", {"1.5", R"([{"T":1e30}])"}, 0, {}, {"0", "[]"}},
      {"partly wrong record keeps the whole value", {"true", R"([{"T":1,"V":"x"}])"}, 0, {}, {"0", "[]"}},
      {"unknown members ignored, missing ones zero", {" 8 ", R"([{"V":6,"X":[1,{"y":2}]}])"}, 8, {{0, 6}}, {"8", R"([{"T":0,"V":6}])"}},
      {"null list empties it", {"null", "null"}, 0, {}, {"0", "[]"}},
      {"deeply nested", {std::string(10000, '[') + std::string(10000, ']'), std::string(10000, '[') + std::string(10000, ']')}, 0, {}, {"0", "[]"}},
  };
  for (const auto& c : cases) {
    auto st = collectCounter(c.restore);
    EXPECT_EQ(st.count->Get(), c.count) << c.name;
    EXPECT_EQ(st.clicks->Get(), c.clicks) << c.name;
    EXPECT_EQ(st.c->size(), 2u) << c.name;
    EXPECT_EQ(st.c->Snapshot(), c.snapshot) << c.name;
  }
}

TEST(Collect, HugeEntryLeavesTheValue) {
  // Far past the decoder's size limit: a list of 20 million small numbers.
  std::string huge = "[";
  huge.reserve(40u << 20);
  for (int i = 0; i < 20'000'000; ++i) huge += "1,";
  huge += "1]";
  auto c = BeginCollect({huge});
  auto s = NewSignal<std::vector<int64_t>>({42});
  EndCollect();
  EXPECT_EQ(s->Get(), std::vector<int64_t>{42});
  EXPECT_EQ(c->Snapshot(), std::vector<std::string>{"[42]"});
}

// Every value type the application keeps in a signal: the snapshot text, and a restore of that
// text in a later collection gives the value back.
TEST(Collect, SnapshotTextAndRoundTripOfEveryValueType) {
  const std::string tricky = "a\"b\\c\n</script>&\xe2\x80\xa8 é";
  auto c1 = BeginCollect({});
  auto i = NewSignal<int64_t>(INT64_MIN);
  auto b = NewSignal<bool>(true);
  auto s = NewSignal<std::string>(tricky);
  auto ss = NewSignal<std::vector<std::string>>({"x", ""});
  auto is = NewSignal<std::vector<int64_t>>({3, -1, INT64_MAX});
  auto cp = NewSignal<std::vector<clickPoint>>({{1734567890123, -1}});
  auto qs = NewSignal<std::vector<Quote>>({{"Ilse Marrow", "A little copying."}});
  auto r = NewSignal<repoInfo>({"golang/go", "The Go <language>", 120000});
  auto empty = NewSignal<std::vector<Quote>>({});
  EndCollect();

  const std::vector<std::string> want = {
      "-9223372036854775808",
      "true",
      R"("a\"b\\c\n\u003c/script\u003e\u0026\u2028 é")",
      R"(["x",""])",
      "[3,-1,9223372036854775807]",
      R"([{"T":1734567890123,"V":-1}])",
      R"([{"Author":"Ilse Marrow","Text":"A little copying."}])",
      R"({"full_name":"golang/go","description":"The Go \u003clanguage\u003e","stargazers_count":120000})",
      "[]",
  };
  const auto snap = c1->Snapshot();
  EXPECT_EQ(snap, want);

  auto c2 = BeginCollect(snap);
  auto i2 = NewSignal<int64_t>(0);
  auto b2 = NewSignal<bool>(false);
  auto s2 = NewSignal<std::string>("");
  auto ss2 = NewSignal<std::vector<std::string>>({});
  auto is2 = NewSignal<std::vector<int64_t>>({7, 7, 7, 7});
  auto cp2 = NewSignal<std::vector<clickPoint>>({});
  auto qs2 = NewSignal<std::vector<Quote>>({});
  auto r2 = NewSignal<repoInfo>({});
  auto empty2 = NewSignal<std::vector<Quote>>({{"x", "y"}});
  EndCollect();
  EXPECT_EQ(i2->Get(), INT64_MIN);
  EXPECT_EQ(b2->Get(), true);
  EXPECT_EQ(s2->Get(), tricky);
  EXPECT_EQ(ss2->Get(), ss->Get());
  EXPECT_EQ(is2->Get(), is->Get()) << "a restored list takes the posted length";
  EXPECT_EQ(cp2->Get(), cp->Get());
  EXPECT_EQ(qs2->Get(), qs->Get());
  EXPECT_EQ(r2->Get(), r->Get());
  EXPECT_TRUE(empty2->Get().empty());
  EXPECT_EQ(c2->Snapshot(), want);
}

TEST(Collect, LifecycleOfCollectors) {
  auto first = BeginCollect({"1", "2"});
  auto a = NewSignal<int64_t>(0);
  EndCollect();
  auto outside = NewSignal<int64_t>(5);  // made after EndCollect: a plain cell
  a->Set(10);                            // snapshots read the current value

  auto second = BeginCollect({"3"});
  auto b = NewSignal<int64_t>(0);
  auto c = NewSignal<int64_t>(0);
  EndCollect();

  EXPECT_EQ(outside->Get(), 5);
  EXPECT_EQ(first->Snapshot(), std::vector<std::string>{"10"});
  EXPECT_EQ(b->Get(), 3) << "a new collection starts again at entry 0";
  EXPECT_EQ(c->Get(), 0);
  EXPECT_EQ(second->Snapshot(), (std::vector<std::string>{"3", "0"}));
  EXPECT_EQ(first->Snapshot(), std::vector<std::string>{"10"});

  // Beginning replaces an active collection; dropping the returned reference before ending is
  // safe, the cells still go to the active collector.
  BeginCollect({"4"});
  auto replaced = BeginCollect({"6"});
  auto d = NewSignal<int64_t>(0);
  EXPECT_EQ(d->Get(), 6);
  replaced.reset();
  auto e = NewSignal<int64_t>(0);
  EndCollect();
  EXPECT_EQ(e->Get(), 0);
}

// A page built on one thread while another thread has a collection open is not adopted into
// it, and two threads can each collect their own component at the same time.
TEST(Collect, ActiveCollectorIsPerThread) {
  std::mutex mu;
  std::condition_variable cv;
  int step = 0;
  auto waitFor = [&](int s) {
    std::unique_lock<std::mutex> lk(mu);
    cv.wait(lk, [&] { return step >= s; });
  };
  auto advance = [&](int s) {
    {
      std::lock_guard<std::mutex> lk(mu);
      step = s;
    }
    cv.notify_all();
  };

  std::shared_ptr<Collector> server;
  std::shared_ptr<Signal<int64_t>> serverCell;
  std::thread component([&] {
    server = BeginCollect({"41"});
    advance(1);  // collection open: let the page render run
    waitFor(2);
    serverCell = NewSignal<int64_t>(0);
    EndCollect();
  });

  std::shared_ptr<Collector> other;
  std::vector<std::shared_ptr<Signal<int64_t>>> pageCells;
  std::thread page([&] {
    waitFor(1);
    for (int i = 0; i < 3; ++i) pageCells.push_back(NewSignal<int64_t>(i));
    other = BeginCollect({"7"});
    pageCells.push_back(NewSignal<int64_t>(0));
    EndCollect();
    advance(2);
  });
  component.join();
  page.join();

  EXPECT_EQ(server->Snapshot(), std::vector<std::string>{"41"});
  EXPECT_EQ(serverCell->Get(), 41);
  EXPECT_EQ(pageCells[0]->Get(), 0);
  EXPECT_EQ(pageCells[2]->Get(), 2);
  EXPECT_EQ(pageCells[3]->Get(), 7);
  EXPECT_EQ(other->Snapshot(), std::vector<std::string>{"7"});
}

}  // namespace
}  // namespace vorn::vdom
