// The server-component wire records, as they travel in the gob stream format between the
// browser client and "POST /rsc". The client decodes them by record and field names, so the
// names, their order and their types are part of the protocol.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/record/record.hpp"

namespace vorn::rsc {

// A gob byte string ([]byte); the signal snapshot entries travel as these.
using Bytes = std::vector<uint8_t>;

// One interaction, posted by the client.
struct Request {
  // "event" (exactly) dispatches an event before rendering; anything else only renders.
  std::string Kind;
  // The registered component name.
  std::string Name;
  // The previous response's State, one entry per signal in creation order; empty at first.
  std::vector<Bytes> State;
  // The ID of the node the event happened on, from the previous response's tree.
  int64_t NodeID = 0;
  // The event name, as listed in that node's Events ("click").
  std::string Event;
  // What the handler's Event::Value() returns.
  std::string Value;

  static constexpr const char* vornName = "Request";
  static constexpr auto vornFields() {
    using vorn::record::F;
    return std::make_tuple(F("Kind", &Request::Kind), F("Name", &Request::Name), F("State", &Request::State),
                           F("NodeID", &Request::NodeID), F("Event", &Request::Event), F("Value", &Request::Value));
  }
  bool operator==(const Request&) const = default;
};

// One node of a rendered tree.
struct SNode {
  // 1, 2, 3 ... for nodes with at least one event handler, in depth-first pre-order; else 0.
  int64_t ID = 0;
  std::string Tag;  // empty for a text node
  std::string Text;
  std::string HTML;                          // raw markup; when set, Kids is empty
  std::map<std::string, std::string> Attrs;  // properties do not travel
  std::vector<std::string> Events;           // handler names in ascending byte order
  std::vector<SNode> Kids;

  static constexpr const char* vornName = "SNode";
  static constexpr auto vornFields() {
    using vorn::record::F;
    return std::make_tuple(F("ID", &SNode::ID), F("Tag", &SNode::Tag), F("Text", &SNode::Text), F("HTML", &SNode::HTML),
                           F("Attrs", &SNode::Attrs), F("Events", &SNode::Events), F("Kids", &SNode::Kids));
  }
  bool operator==(const SNode&) const = default;
};

// The answer: the new state and the freshly rendered tree.
struct Response {
  // One JSON snapshot entry per collected signal, in creation order.
  std::vector<Bytes> State;
  // The root of the rendered tree; the endpoint always sets it.
  std::optional<SNode> Tree;

  static constexpr const char* vornName = "Response";
  static constexpr auto vornFields() {
    using vorn::record::F;
    return std::make_tuple(F("State", &Response::State), F("Tree", &Response::Tree));
  }
  bool operator==(const Response&) const = default;
};

}  // namespace vorn::rsc
