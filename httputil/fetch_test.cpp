#include "httputil/fetch.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "httputil/background.hpp"
#include "platform/gob/gob.hpp"
#include "platform/record/testing/records.hpp"

namespace {

using vorn::Error;
using vorn::record::F;
namespace httputil = vorn::httputil;

using ::vorn::record::testing::Quote;
using ::vorn::record::testing::repoInfo;

// Collects what callbacks receive, from whichever thread they run on.
struct Calls {
  std::mutex mu;
  std::condition_variable cv;
  struct Call {
    std::string label, error;
    bool failed = false;
    std::thread::id thread;
    std::vector<Quote> quotes;
    repoInfo repo;
  };
  std::vector<Call> calls;

  void add(Call c) {
    std::lock_guard<std::mutex> lock(mu);
    calls.push_back(std::move(c));
    cv.notify_all();
  }
  // Waits until `n` calls have arrived; the bound only keeps a broken build from hanging.
  bool waitFor(size_t n) {
    std::unique_lock<std::mutex> lock(mu);
    return cv.wait_for(lock, std::chrono::minutes(2), [&] { return calls.size() >= n; });
  }
  httputil::FetchCallback<std::vector<Quote>> quotes(std::string label) {
    return [this, label](std::vector<Quote> q, Error err) {
      add({label, err.message(), err.failed(), std::this_thread::get_id(), std::move(q), {}});
    };
  }
  httputil::FetchCallback<repoInfo> repo(std::string label) {
    return [this, label](repoInfo r, Error err) {
      add({label, err.message(), err.failed(), std::this_thread::get_id(), {}, std::move(r)});
    };
  }
};

TEST(Fetch, WithoutTransportEachFetchFailsOnceFromABackgroundThread) {
  ASSERT_FALSE(httputil::clientTransport());
  Calls calls;
  httputil::FetchGob<std::vector<Quote>>("", calls.quotes("gob, empty URL"));
  httputil::FetchGob<std::vector<Quote>>("/api/quotes", calls.quotes("gob"));
  httputil::FetchJSON<repoInfo>("https://api.github.com/repos/golang/go", calls.repo("json"));
  ASSERT_TRUE(calls.waitFor(3));
  std::lock_guard<std::mutex> lock(calls.mu);
  ASSERT_EQ(calls.calls.size(), 3u);
  for (const auto& c : calls.calls) {
    EXPECT_TRUE(c.failed) << c.label;
    EXPECT_EQ(c.error, "httputil: no client transport installed (client-only)") << c.label;
    EXPECT_NE(c.thread, std::this_thread::get_id()) << c.label;
    EXPECT_TRUE(c.quotes.empty()) << c.label;
    EXPECT_EQ(c.repo, repoInfo{}) << c.label;
  }
}

// Runs background tasks only when the test says so, so that "not yet" and "exactly once" are
// facts rather than timing.
struct HeldTasks {
  std::vector<httputil::Task> tasks;
  HeldTasks() {
    httputil::backgroundRunner() = [this](httputil::Task t) { tasks.push_back(std::move(t)); };
  }
  ~HeldTasks() { httputil::backgroundRunner() = nullptr; }
  void runAll() {
    auto run = std::move(tasks);
    tasks.clear();
    for (auto& t : run) t();
  }
};

struct InstalledTransport {
  explicit InstalledTransport(httputil::Transport t) { httputil::clientTransport() = std::move(t); }
  ~InstalledTransport() { httputil::clientTransport() = nullptr; }
};

TEST(Fetch, CallbackRunsExactlyOnceAndOnlyAfterTheCallReturns) {
  HeldTasks held;
  Calls calls;
  httputil::FetchGob<std::vector<Quote>>("/api/quotes", calls.quotes("gob"));
  EXPECT_TRUE(calls.calls.empty());  // nothing ran inside FetchGob
  ASSERT_EQ(held.tasks.size(), 1u);
  held.runAll();
  held.runAll();
  ASSERT_EQ(calls.calls.size(), 1u);
  EXPECT_EQ(calls.calls[0].error, httputil::noTransportMessage);

  // A transport that (wrongly) reports twice still gives one callback.
  InstalledTransport twice([](const std::string&, httputil::TransportDone done) {
    done(vorn::gob::Encode(std::vector<Quote>{{"a", "b"}}), Error());
    done(std::string(), Error::New("second report"));
  });
  httputil::FetchGob<std::vector<Quote>>("/api/quotes", calls.quotes("twice"));
  held.runAll();
  ASSERT_EQ(calls.calls.size(), 2u);
  EXPECT_FALSE(calls.calls[1].failed);
  EXPECT_EQ(calls.calls[1].quotes, (std::vector<Quote>{{"a", "b"}}));

  // Absent functions are skipped, not called: an empty callback, and an empty decode (the
  // target stays zero).
  httputil::FetchGob<std::vector<Quote>>("/api/quotes", nullptr);
  httputil::FetchJSON<repoInfo>("/repo", nullptr);
  httputil::fetchInto<std::vector<Quote>>("/api/quotes", calls.quotes("no decode"), nullptr);
  ASSERT_EQ(held.tasks.size(), 3u);
  held.runAll();
  ASSERT_EQ(calls.calls.size(), 3u);
  EXPECT_FALSE(calls.calls[2].failed) << calls.calls[2].error;
  EXPECT_TRUE(calls.calls[2].quotes.empty());
}

TEST(Fetch, TransportResultsReachTheCallback) {
  HeldTasks held;
  const std::vector<Quote> two = {{"Ilse Marrow", "A little copying."}, {"Oskar Brandvik", "Brute force."}};
  const std::string twoGob = vorn::gob::Encode(two);
  // The same stream with the second record's terminator turned into a field number past its
  // last field: the first record decodes, the second fails.
  std::string twoBroken = twoGob;
  twoBroken.back() = 0x05;
  std::vector<std::string> urls;
  // Answers by URL: what a transport hands back is all the fetch relies on.
  InstalledTransport transport([&](const std::string& url, httputil::TransportDone done) {
    urls.push_back(url);
    if (url == "/down") return done(std::string(), Error::New("connection refused"));
    if (url == "/quotes") return done(twoGob, Error());
    if (url == "/quotes-broken") return done(twoBroken, Error());
    if (url == "/repo") return done(R"({"full_name":"golang/go","stargazers_count":7,"extra":[1]})", Error());
    if (url == "/repo-bad") return done(R"({"full_name":"x","stargazers_count":"many"})", Error());
    done("", Error());
  });
  Calls calls;
  httputil::FetchGob<std::vector<Quote>>("/down", calls.quotes("transport error"));
  httputil::FetchGob<std::vector<Quote>>("/quotes", calls.quotes("gob ok"));
  httputil::FetchGob<std::vector<Quote>>("/quotes-broken", calls.quotes("gob broken"));
  httputil::FetchJSON<repoInfo>("/repo", calls.repo("json ok"));
  httputil::FetchJSON<repoInfo>("/repo-bad", calls.repo("json bad"));
  held.runAll();
  EXPECT_EQ(urls, (std::vector<std::string>{"/down", "/quotes", "/quotes-broken", "/repo", "/repo-bad"}));
  ASSERT_EQ(calls.calls.size(), 5u);
  auto& c = calls.calls;
  EXPECT_EQ(c[0].error, "connection refused");
  EXPECT_TRUE(c[0].quotes.empty());
  EXPECT_FALSE(c[1].failed);
  EXPECT_EQ(c[1].quotes, two);
  // A body that fails to decode hands over what was decoded before the failure.
  EXPECT_TRUE(c[2].failed);
  EXPECT_EQ(c[2].quotes, (std::vector<Quote>{two[0]}));
  EXPECT_FALSE(c[3].failed);
  EXPECT_EQ(c[3].repo, (repoInfo{"golang/go", "", 7}));
  EXPECT_TRUE(c[4].failed);
  EXPECT_EQ(c[4].repo.FullName, "x");
  EXPECT_NE(c[4].error.find("stargazers_count"), std::string::npos) << c[4].error;
}

}  // namespace
