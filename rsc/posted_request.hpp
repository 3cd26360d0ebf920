// A Request as the server decodes it (server only): the same record on the wire, but its
// State is held in one buffer sized from the body, and a body cannot make decoding cost more
// than the body limit allows.
//
// Each posted state entry is charged `stateEntryCost` bytes on top of its own against
// `maxBodyBytes`, the memory it takes once it is a signal's restore text; past that, decoding
// stops (`postedState::overLimit`) and the body is answered as an oversized one. So at most
// maxBodyBytes / stateEntryCost entries are ever held, whatever their size on the wire.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/gob/codec.hpp"
#include "platform/record/record.hpp"
#include "rsc/endpoint.hpp"

namespace vorn::rsc {

inline constexpr std::size_t stateEntryCost = 64;
inline constexpr std::size_t maxStateEntries = maxBodyBytes / stateEntryCost;

// The entries of a posted State, back to back in one string.
class postedState {
 public:
  size_t size() const { return ends_.size(); }
  std::string_view operator[](size_t i) const {
    size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_).substr(begin, ends_[i] - begin);
  }
  // More entries were posted than a body may cost (see above); nothing of them was kept.
  bool overLimit() const { return overLimit_; }
  // The entries' total size: what the body cost beyond its own bytes is charged on top.
  size_t bytes() const { return bytes_.size(); }

  void clear() {
    bytes_.clear();
    ends_.clear();
  }
  void reserve(size_t entries, size_t bytes) {
    ends_.reserve(entries);
    bytes_.reserve(bytes);
  }
  void push(std::string_view entry) {
    bytes_.append(entry);
    ends_.push_back(static_cast<uint32_t>(bytes_.size()));
  }
  void refuse() {
    clear();
    overLimit_ = true;
  }
  void swap(postedState& o) noexcept {
    bytes_.swap(o.bytes_);
    ends_.swap(o.ends_);
    std::swap(overLimit_, o.overLimit_);
  }

 private:
  std::string bytes_;
  std::vector<uint32_t> ends_;  // where each entry ends in bytes_ (bodies are far below 4 GiB)
  bool overLimit_ = false;
};

struct postedRequest {
  std::string Kind;
  std::string Name;
  postedState State;
  int64_t NodeID = 0;
  std::string Event;
  std::string Value;

  static constexpr const char* vornName = "Request";
  static constexpr auto vornFields() {
    using vorn::record::F;
    return std::make_tuple(F("Kind", &postedRequest::Kind), F("Name", &postedRequest::Name),
                           F("State", &postedRequest::State), F("NodeID", &postedRequest::NodeID),
                           F("Event", &postedRequest::Event), F("Value", &postedRequest::Value));
  }
};

}  // namespace vorn::rsc

namespace vorn::gob::internal {

// A posted State travels as [][]byte, as Request's does.
template <>
struct Codec<vorn::rsc::postedState> {
  static constexpr bool isStruct = false;
  static int64_t define(TypeSink& s) { return Codec<std::vector<std::vector<uint8_t>>>::define(s); }
  static bool compatible(CompatContext& c, int64_t id, int depth) {
    return Codec<std::vector<std::vector<uint8_t>>>::compatible(c, id, depth);
  }
  static std::string name() { return "[][]uint8"; }
  static bool isZero(const vorn::rsc::postedState& v) { return v.size() == 0; }
  static void encode(std::string& b, const vorn::rsc::postedState& v) {
    putUint(b, v.size());
    for (size_t i = 0; i < v.size(); ++i) putBytes(b, v[i]);
  }
  static bool decode(DecodeContext& d, int64_t id, vorn::rsc::postedState& out, int) {
    const WireType* t = d.types.find(id);
    if (t == nullptr || t->kind != WireType::Kind::Slice || t->elem != idBytes) return d.mismatch(id, name());
    uint64_t n;
    if (!d.count(n)) return false;
    out.clear();
    if (n > vorn::rsc::maxStateEntries) {
      out.refuse();
      return d.fail("too many state entries");
    }
    // A first pass for the sizes, so that the entries go into storage of exactly their size.
    Reader probe = d.r;
    size_t total = 0;
    for (uint64_t i = 0; i < n; ++i) {
      std::string_view v;
      if (!probe.readBytes(v)) return d.fail("truncated byte string");
      total += v.size();
    }
    out.reserve(static_cast<size_t>(n), total);
    for (uint64_t i = 0; i < n; ++i) {
      std::string_view v;
      if (!d.r.readBytes(v)) return d.fail("truncated byte string");
      out.push(v);
    }
    return true;
  }
};

}  // namespace vorn::gob::internal
