// gob encode and decode rates for the server-component response that peers/gob_peer.go
// measures with the reference implementation: a fresh encoder and decoder per operation, as
// the endpoint and the browser client use them. Usage: gob_bench SECONDS
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_loop.hpp"
#include "platform/gob/gob.hpp"
#include "platform/record/record.hpp"

namespace {

using vorn::record::F;

// The same shapes as the endpoint's wire records, kept here so the benchmark does not move
// when the endpoint's headers do.
struct SNode {
  int64_t ID = 0;
  std::string Tag, Text, HTML;
  std::map<std::string, std::string> Attrs;
  std::vector<std::string> Events;
  std::vector<SNode> Kids;
  static constexpr const char* vornName = "SNode";
  static constexpr auto vornFields() {
    return std::make_tuple(F("ID", &SNode::ID), F("Tag", &SNode::Tag), F("Text", &SNode::Text),
                           F("HTML", &SNode::HTML), F("Attrs", &SNode::Attrs),
                           F("Events", &SNode::Events), F("Kids", &SNode::Kids));
  }
};

struct Response {
  std::vector<std::vector<uint8_t>> State;
  std::optional<SNode> Tree;
  static constexpr const char* vornName = "Response";
  static constexpr auto vornFields() {
    return std::make_tuple(F("State", &Response::State), F("Tree", &Response::Tree));
  }
};

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

Response sample() {
  SNode root;
  root.Tag = "div";
  root.Attrs["class"] = "space-y-4 p-6";
  int64_t id = 0;
  char buf[64];
  for (int s = 0; s < 8; ++s) {
    SNode sec;
    sec.Tag = "section";
    sec.Attrs["class"] = "rounded-default border p-4";
    snprintf(buf, sizeof buf, "s%d", s);
    sec.Attrs["id"] = buf;
    for (int b = 0; b < 7; ++b) {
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

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? atof(argv[1]) : 2;
  Response resp = sample();
  std::string stream;
  double enc = vorn::bench::BestRate(seconds / 2, [&] { stream = vorn::gob::Encode(resp); });
  bool ok = true;
  double dec = vorn::bench::BestRate(seconds / 2, [&] {
    Response out;
    if (vorn::gob::Decode(stream, out)) ok = false;
  });
  if (!ok) {
    fprintf(stderr, "gob_bench: decoding our own stream failed\n");
    return 1;
  }
  printf("{\"encode_per_sec\": %.1f, \"decode_per_sec\": %.1f, \"bytes\": %zu}\n", enc, dec, stream.size());
}
