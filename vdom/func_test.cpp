// Func keeps its target inline or on the heap; either way copies must own their own target,
// moves must hand it over, and every target must be destroyed exactly once.
#include "vdom/func.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace vorn::vdom {
namespace {

// A target whose size is chosen by the case, holding a shared_ptr so that the count shows how
// many copies of it are alive.
template <std::size_t Pad>
struct counted {
  std::shared_ptr<int> calls;
  std::array<char, Pad> pad{};
  int operator()(int x) const { return x + ++*calls; }
};

template <std::size_t Pad>
void copiesMovesAndDrops() {
  auto calls = std::make_shared<int>(0);
  {
    Func<int(int)> f = counted<Pad>{calls};
    ASSERT_TRUE(f);
    EXPECT_EQ(calls.use_count(), 2);
    Func<int(int)> copy = f;
    EXPECT_EQ(calls.use_count(), 3) << "a copy holds a target of its own";
    EXPECT_EQ(copy(10), 11);
    EXPECT_EQ(f(10), 12) << "both copies call the same shared state";

    Func<int(int)> moved = std::move(f);
    EXPECT_FALSE(f);
    EXPECT_EQ(calls.use_count(), 3) << "a move hands the target over";
    EXPECT_EQ(moved(0), 3);

    copy = moved;  // the old target of copy goes, a new copy comes
    EXPECT_EQ(calls.use_count(), 3);
    moved = nullptr;
    EXPECT_EQ(calls.use_count(), 2);
    copy = std::move(copy);
    EXPECT_EQ(copy(0), 4) << "self move keeps the target";
  }
  EXPECT_EQ(calls.use_count(), 1) << "every target destroyed once";
}

TEST(Func, OwnsItsTargetInlineAndOnTheHeap) {
  copiesMovesAndDrops<1>();    // inline
  copiesMovesAndDrops<200>();  // past the inline room
}

TEST(Func, EmptyWhateverItIsMadeFrom) {
  int (*none)(int) = nullptr;
  std::function<int(int)> emptyStd;
  Func<int(int)> emptyFunc;
  const Func<int(int)> cases[] = {Func<int(int)>(), Func<int(int)>(nullptr), Func<int(int)>(none),
                                  Func<int(int)>(emptyStd), Func<int(int)>(emptyFunc)};
  for (const auto& f : cases) {
    EXPECT_FALSE(f);
    EXPECT_TRUE(f == nullptr);
  }
  // A full std::function is a target like any other, and fits inline.
  Func<int(int)> wrapped = std::function<int(int)>([](int x) { return 2 * x; });
  EXPECT_EQ(wrapped(4), 8);
#if defined(__cpp_exceptions)
  EXPECT_THROW(cases[0](1), std::bad_function_call);
#endif
}

TEST(Func, MutableTargetsAndReferenceArguments) {
  Func<void(std::string&)> f = [n = 0](std::string& s) mutable { s += std::to_string(++n); };
  std::string s;
  f(s);
  f(s);
  EXPECT_EQ(s, "12") << "the target's own state persists between calls";
  // A move-only argument travels through unchanged.
  Func<int(std::unique_ptr<int>)> take = [](std::unique_ptr<int> p) { return *p; };
  EXPECT_EQ(take(std::make_unique<int>(7)), 7);
}

}  // namespace
}  // namespace vorn::vdom
