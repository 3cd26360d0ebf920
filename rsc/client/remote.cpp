/*
 * Turns the server's gob answers into nodes, and events on those nodes into gob requests. The
 * first render() and each event() go through send(), which lets one request out and queues the
 * rest; answered() stores the outcome, prompts a render and sends the next in the queue. These
 * steps share their fields without a lock, so they must all run on one thread.
 */
#include "rsc/client/remote.hpp"

#include <cstdio>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gob/gob.hpp"
#include "rsc/wire.hpp"
#include "vdom/signal.hpp"
#include "vdom/tags.hpp"

namespace vorn::rsc::client {
namespace {

using StateEntries = std::vector<std::string>;

Bytes toBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string fromBytes(const Bytes& b) { return std::string(b.begin(), b.end()); }

class remote : public std::enable_shared_from_this<remote> {
 public:
  explicit remote(std::string name)
      : name_(std::move(name)), state_(vdom::NewSignal<StateEntries>(StateEntries{})) {}

  vdom::Node render() {
    if (!started_) {
      // Set before send(), which without a transport runs answered() before it returns; the error
      // is then already there for the checks below.
      started_ = true;
      Request r;
      r.Kind = "render";
      send(std::move(r));
    }
    if (view_) return view_;
    if (!error_.empty())
      return vdom::Div(vdom::Attr("class", "text-sm text-danger"), vdom::Attr("role", "alert"),
                       vdom::Text(name_ + ": " + error_));
    return vdom::Div(vdom::Attr("class", "text-sm text-muted"), vdom::Text("Loading…"));
  }

  void event(int64_t node, const std::string& name, std::string value) {
    Request r;
    r.Kind = "event";
    r.NodeID = node;
    r.Event = name;
    r.Value = std::move(value);
    send(std::move(r));
  }

 private:
  void send(Request r) {
    if (busy_) {
      waiting_.push_back(std::move(r));
      return;
    }
    busy_ = true;
    // Name and state are filled in here, not when a request is queued: a click made at count 0
    // behind another click leaves with count 1.
    r.Name = name_;
    for (const auto& e : state_->Get()) r.State.push_back(toBytes(e));
    Post& post = transport();
    if (!post) {
      answered(Error::New("no transport installed to reach the server"));
      return;
    }
    // An answer that arrives after the component is gone finds no owner and is dropped.
    std::weak_ptr<remote> self = weak_from_this();
    post(kEndpoint, gob::Encode(r), [self](Result<std::string> body) {
      if (auto me = self.lock()) me->answered(std::move(body));
    });
  }

  void answered(Result<std::string> body) {
    // Must precede the send() at the end, which would otherwise put the request back in the queue
    // with no answer due to release it.
    busy_ = false;
    Response resp;
    Error err = body.ok() ? gob::Decode(*body, resp) : body.error();
    if (err.ok() && !resp.Tree) err = Error::New("answer without a tree");
    if (err.failed()) {
      // A tree already shown stays (and stays usable); the failure goes to the console.
      error_ = err.message();
      // Put together here rather than by fprintf: the browser client then carries no printf.
      std::string line = "rsc: ";
      line += name_.c_str();
      line += ": ";
      line += error_.c_str();
      line += "\n";
      std::fputs(line.c_str(), stderr);
      // With no tree yet, the error has to be drawn, and no signal changes here to cause that.
      if (!view_ && vdom::Schedule()) vdom::Schedule()();
    } else {
      error_.clear();
      // Replaced before the Set below, so the render it causes shows the new tree.
      view_ = toNode(*resp.Tree);
      StateEntries next;
      for (const auto& b : resp.State) next.push_back(fromBytes(b));
      state_->Set(std::move(next));  // and so a render
    }
    if (!waiting_.empty()) {
      // Taken off the queue before send(), which can re-enter answered() and pop the next one
      // itself.
      Request r = std::move(waiting_.front());
      waiting_.pop_front();
      send(std::move(r));
    }
  }

  // The answered tree as nodes; numbered nodes get handlers that send their events back. The
  // handlers hold the component weakly: the tree belongs to it, not the other way round.
  vdom::Node toNode(const SNode& s) {
    vdom::Node n = vdom::El(s.Tag);
    n->Text = s.Text;
    n->HTML = s.HTML;
    n->Attrs = s.Attrs;
    if (s.ID > 0) {
      std::weak_ptr<remote> self = weak_from_this();
      for (const auto& ev : s.Events) {
        // The id and event name are copied, since the answer they come from dies when answered()
        // returns.
        n->Events[ev] = [self, id = s.ID, ev](vdom::Event& e) {
          if (auto me = self.lock()) me->event(id, ev, e.Value());
        };
      }
    }
    // Raw markup stands in for children, so Kids are left out when HTML is set.
    if (s.HTML.empty()) {
      n->Children.reserve(s.Kids.size());
      for (const auto& k : s.Kids) n->Children.push_back(toNode(k));
    }
    return n;
  }

  std::string name_;
  std::shared_ptr<vdom::Signal<StateEntries>> state_;
  vdom::Node view_;
  std::string error_;
  bool started_ = false;
  bool busy_ = false;
  std::deque<Request> waiting_;
};

}  // namespace

Post& transport() {
  static Post p;
  return p;
}

std::function<vdom::Node()> Remote(const std::string& name) {
  auto r = std::make_shared<remote>(name);
  // The returned function holds the only lasting strong reference; its copies share one component,
  // which ends with the last of them.
  return [r] { return r->render(); };
}

}  // namespace vorn::rsc::client
