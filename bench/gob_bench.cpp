// gob encode and decode rates for the two payloads that peers/gob_peer.go measures with the
// reference implementation: a server-component response whose tree has about 500 nodes, and a
// list of 1,000 quotes. A fresh encoder and decoder per operation, as the endpoint, the quotes
// API and the browser client use them. Usage: gob_bench SECONDS [OPERATION]
// With OPERATION (response_encode, response_decode, quotes_encode or quotes_decode) only that one
// runs, for SECONDS, and nothing is printed: a steady loop to profile (perf record / perf stat).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_loop.hpp"
#include "platform/gob/gob.hpp"
#include "platform/record/record.hpp"
#include "platform/record/testing/records.hpp"

namespace {

using vorn::record::F;

// The same shapes as the endpoint's wire records, kept here so the benchmark does not move
// when the endpoint's headers do.
using ::vorn::record::testing::Quote;
using ::vorn::record::testing::SNode;

struct Response {
  std::vector<std::vector<uint8_t>> State;
  std::optional<SNode> Tree;
  static constexpr const char* vornName = "Response";
  static constexpr auto vornFields() {
    return std::make_tuple(F("State", &Response::State), F("Tree", &Response::Tree));
  }
};

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<Quote> quotes() {
  std::vector<Quote> q;
  char buf[128];
  for (int i = 0; i < 1000; ++i) {
    snprintf(buf, sizeof buf, "Author %d", i);
    std::string author = buf;
    snprintf(buf, sizeof buf, "Quote number %d: simplicity is prerequisite for reliability.", i);
    q.push_back({author, buf});
  }
  return q;
}

Response sample() {
  SNode root;
  root.Tag = "div";
  root.Attrs["class"] = "space-y-4 p-6";
  int64_t id = 0;
  char buf[64];
  for (int s = 0; s < 24; ++s) {
    SNode sec;
    sec.Tag = "section";
    sec.Attrs["class"] = "rounded-default border p-4";
    snprintf(buf, sizeof buf, "s%d", s);
    sec.Attrs["id"] = buf;
    for (int b = 0; b < 10; ++b) {
      SNode btn;
      btn.ID = ++id;
      btn.Tag = "button";
      btn.Attrs["class"] = "inline-flex items-center rounded-default bg-primary px-3 py-1.5 text-sm text-white";
      btn.Attrs["type"] = "button";
      btn.Events = {"click"};
      SNode text;
      snprintf(buf, sizeof buf, "Button %d.%d", s, b);
      text.Text = buf;
      btn.Kids.push_back(std::move(text));
      sec.Kids.push_back(std::move(btn));
    }
    root.Kids.push_back(std::move(sec));
  }
  Response r;
  r.State = {bytes("42"), bytes(R"([{"T":1766200000000,"V":1},{"T":1766200000500,"V":2}])")};
  r.Tree = std::move(root);
  return r;
}

// Runs one operation alone for `seconds`; false when `op` names none of this payload's.
template <class T>
bool profile(const char* name, const T& value, double seconds, const std::string& op) {
  const std::string stream = vorn::gob::Encode(value);
  if (op == std::string(name) + "_encode") {
    vorn::bench::BestRate(seconds, [&] { (void)vorn::gob::Encode(value); });
    return true;
  }
  if (op == std::string(name) + "_decode") {
    vorn::bench::BestRate(seconds, [&] {
      T out;
      (void)vorn::gob::Decode(stream, out);
    });
    return true;
  }
  return false;
}

template <class T>
bool measure(const char* name, const T& value, double seconds, bool first) {
  std::string stream;
  double enc = vorn::bench::BestRate(seconds / 4, [&] { stream = vorn::gob::Encode(value); });
  bool ok = true;
  double dec = vorn::bench::BestRate(seconds / 4, [&] {
    T out;
    if (vorn::gob::Decode(stream, out).failed()) ok = false;
  });
  if (!ok) {
    fprintf(stderr, "gob_bench: decoding our own %s stream failed\n", name);
    return false;
  }
  // The same value copied: every allocation and byte copy a decode into these types makes,
  // and nothing read or checked. No decoder into these types can be faster than this, so it
  // says how much of a decode is the target's own cost (mostly malloc and free).
  double copy = vorn::bench::BestRate(seconds / 4, [&] {
    T out = value;
    asm volatile(""
                 :
                 : "r"(&out)
                 : "memory");
  });
  printf("%s\"%s_encode_per_sec\": %.1f, \"%s_decode_per_sec\": %.1f, \"%s_copy_per_sec\": %.1f, \"%s_bytes\": %zu",
         first ? "{" : ", ", name, enc, name, dec, name, copy, name, stream.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? atof(argv[1]) : 2;
  if (argc > 2) {
    if (profile("response", sample(), seconds, argv[2]) || profile("quotes", quotes(), seconds, argv[2])) return 0;
    fprintf(stderr, "gob_bench: no operation %s\n", argv[2]);
    return 2;
  }
  if (!measure("response", sample(), seconds, true)) return 1;
  if (!measure("quotes", quotes(), seconds, false)) return 1;
  printf("}\n");
}
