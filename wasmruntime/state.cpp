/*
 * Keeps the client's signal values as a list of strings and carries them over to the next instance
 * as one block of bytes. `setRestoredState` splits an incoming list at the page marker: what
 * precedes it waits in `restored()` for `CollectState`, what follows waits in `carried()` for the
 * first `CollectPageState`. It therefore has to run before either of them. `StateSnapshot` joins
 * both parts again in the same order, and `KeepSnapshot` hands the encoded result to the shim.
 */
#include "wasmruntime/state.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>

#include "vdom/signal.hpp"
#include "wasmruntime/abi.hpp"

namespace vorn::wasmruntime {
namespace {

std::vector<std::string>& restored() {
  static std::vector<std::string> r;
  return r;
}

std::shared_ptr<vdom::Collector>& collector() {
  static std::shared_ptr<vdom::Collector> c;
  return c;
}

// What the shim holds already, so that an event that changed nothing costs no copy.
std::string& lastKept() {
  static std::string s;
  return s;
}

// Least significant byte first: 258 is written as 02 01 00 00.
void putU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; i++) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

bool getU32(std::string_view& in, uint32_t& v) {
  if (in.size() < 4) return false;
  v = 0;
  // Without the `unsigned char` step a byte of 0x80 or more could be sign-extended and set all the
  // higher bits.
  for (int i = 0; i < 4; i++) v |= static_cast<uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  in.remove_prefix(4);
  return true;
}

// The shown page of a pattern: its key and its collection. In the snapshot it follows the
// start's entries as one marker entry (never JSON, so never a signal's) and its own entries.
constexpr std::string_view kPageMark = "\x01page ";

struct pageState {
  std::string key;
  std::shared_ptr<vdom::Collector> collector;
};
pageState& shownPage() {
  static pageState p;
  return p;
}

// What the previous instance's shown page carried over, until this instance's first page.
struct carriedPage {
  bool pending = false;
  std::string key;
  std::vector<std::string> entries;
};
carriedPage& carried() {
  static carriedPage c;
  return c;
}

}  // namespace

void CollectPageState(const std::string& key, const std::function<void()>& construct) {
  std::vector<std::string> restore;
  // Entries of another key would belong to other signals, so they are dropped. The reset below
  // runs either way: a later page, even one with the same key, starts without carried entries.
  if (carried().pending && carried().key == key) restore = std::move(carried().entries);
  carried() = carriedPage();
  shownPage().key = key;
  shownPage().collector = vdom::BeginCollect(std::move(restore));
  if (construct) construct();
  vdom::EndCollect();
}

void DropPageState() {
  carried() = carriedPage();
  shownPage() = pageState();
}

void CollectState(const std::function<void()>& construct) {
  collector() = vdom::BeginCollect(restored());
  if (construct) construct();
  vdom::EndCollect();
}

std::vector<std::string> StateSnapshot() {
  std::vector<std::string> entries = collector() ? collector()->Snapshot() : std::vector<std::string>();
  if (const auto& page = shownPage(); page.collector) {
    entries.push_back(std::string(kPageMark) + page.key);
    for (auto& e : page.collector->Snapshot()) entries.push_back(std::move(e));
  }
  return entries;
}

void KeepSnapshot() {
  std::string bytes = encodeState(StateSnapshot());
  // Even an empty snapshot encodes to four bytes, so the first call never equals the initial empty
  // string and does save.
  if (bytes == lastKept()) return;
  js::saveState(bytes.data(), static_cast<int32_t>(bytes.size()));
  lastKept() = std::move(bytes);
}

const std::vector<std::string>& RestoredState() { return restored(); }

void setRestoredState(std::vector<std::string> entries) {
  auto mark = std::find_if(entries.begin(), entries.end(),
                           [](const std::string& e) { return e.compare(0, kPageMark.size(), kPageMark) == 0; });
  carried() = carriedPage();
  if (mark != entries.end()) {
    carried().pending = true;
    carried().key = mark->substr(kPageMark.size());
    // Key and entries are taken out before the erase, which invalidates `mark`.
    carried().entries.assign(std::make_move_iterator(mark + 1), std::make_move_iterator(entries.end()));
    entries.erase(mark, entries.end());
  }
  restored() = std::move(entries);
}

// A count, then each entry behind its length, so entries may hold any byte: {"ab"} gives 4 + 4 + 2
// = 10 bytes.
std::string encodeState(const std::vector<std::string>& entries) {
  std::string out;
  putU32(out, static_cast<uint32_t>(entries.size()));
  for (const auto& e : entries) {
    putU32(out, static_cast<uint32_t>(e.size()));
    out += e;
  }
  return out;
}

// Input that ends early yields the entries that were complete up to there; fewer than four bytes
// yield none.
std::vector<std::string> decodeState(std::string_view in) {
  std::vector<std::string> entries;
  uint32_t count = 0;
  if (!getU32(in, count)) return entries;
  for (uint32_t i = 0; i < count; i++) {
    uint32_t n = 0;
    if (!getU32(in, n) || in.size() < n) break;
    entries.emplace_back(in.substr(0, n));
    in.remove_prefix(n);
  }
  return entries;
}

}  // namespace vorn::wasmruntime
