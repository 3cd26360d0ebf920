#include "wasmruntime/mount.hpp"

#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "vdom/signal.hpp"
#include "wasmruntime/abi.hpp"
#include "wasmruntime/events.hpp"
#include "wasmruntime/handle.hpp"

namespace vorn::wasmruntime {
namespace {

constexpr int32_t kElementNode = 1;
constexpr int32_t kTextNode = 3;

int32_t len(std::string_view s) { return static_cast<int32_t>(s.size()); }

// One node of the live document as the last render left it.
struct mounted {
  Handle dom;
  vdom::Node v;          // what was applied last; the next render is compared with it
  bool svgKids = false;  // children are created in the SVG namespace
  std::vector<mounted> kids;
  std::map<std::string, Listener> listeners;
};

struct root {
  mounted container;  // the element taken over; container.v stays empty
  RenderFunc render;
  bool framePending = false;
  bool pageChanges = false;
};

std::unique_ptr<root>& theRoot() {
  static std::unique_ptr<root> r;
  return r;
}

bool isText(const vdom::VNode& v) { return v.Tag.empty(); }

// Elements inside <svg> need the SVG namespace (a div-namespace "path" draws nothing); the
// content of <foreignObject> is HTML again.
bool elementIsSVG(const vdom::VNode& v, bool parentSVG) { return parentSVG || v.Tag == "svg"; }
bool kidsAreSVG(const vdom::VNode& v, bool parentSVG) {
  return elementIsSVG(v, parentSVG) && v.Tag != "foreignObject";
}

void setAttr(js::handle el, std::string_view k, std::string_view v) {
  js::setAttr(el, k.data(), len(k), v.data(), len(v));
}
void setProp(js::handle el, std::string_view k, std::string_view v) {
  js::setProp(el, k.data(), len(k), v.data(), len(v));
}

void syncListeners(mounted& m, const vdom::VNode& v) {
  for (auto it = m.listeners.begin(); it != m.listeners.end();) {
    if (!v.Events.count(it->first))
      it = m.listeners.erase(it);
    else
      ++it;
  }
  for (const auto& [name, h] : v.Events) {
    auto it = m.listeners.find(name);
    if (it != m.listeners.end())
      it->second.set(h);
    else
      m.listeners.emplace(name, Listener(m.dom.get(), name, h));
  }
}

// Properties go last: a select's "value" only sticks once its options exist.
void setProps(const mounted& m, const vdom::VNode& v) {
  for (const auto& [k, val] : v.Props) setProp(m.dom.get(), k, val);
}

mounted create(const vdom::Node& v, bool parentSVG) {
  mounted m;
  m.v = v;
  if (isText(*v)) {
    m.dom = Handle(js::createText(v->Text.data(), len(v->Text)));
    return m;
  }
  m.dom = Handle(js::createElement(v->Tag.data(), len(v->Tag), elementIsSVG(*v, parentSVG)));
  m.svgKids = kidsAreSVG(*v, parentSVG);
  for (const auto& [k, val] : v->Attrs) setAttr(m.dom.get(), k, val);
  if (!v->HTML.empty()) {
    js::setHTML(m.dom.get(), v->HTML.data(), len(v->HTML));
  } else {
    m.kids.reserve(v->Children.size());
    for (const auto& c : v->Children) {
      m.kids.push_back(create(c, m.svgKids));
      js::insertBefore(m.dom.get(), m.kids.back().dom.get(), 0);
    }
  }
  setProps(m, *v);
  syncListeners(m, *v);
  return m;
}

bool matches(js::handle dom, const vdom::VNode& v) {
  int32_t kind = js::nodeKind(dom);
  if (isText(v)) return kind == kTextNode;
  if (kind != kElementNode) return false;
  return readString([&](char* b, int32_t c) { return js::localName(dom, b, c); }) == v.Tag;
}

void hydrateKids(mounted& parent, const vdom::NodeList& kids);

// Makes the adopted DOM node say exactly what v says.
mounted adopt(Handle dom, const vdom::Node& v, bool parentSVG) {
  mounted m;
  m.dom = std::move(dom);
  m.v = v;
  if (isText(*v)) {
    js::setText(m.dom.get(), v->Text.data(), len(v->Text));
    return m;
  }
  m.svgKids = kidsAreSVG(*v, parentSVG);
  // The server writes properties as attributes too; those stay, the property is set below.
  std::string names = readString([&](char* b, int32_t c) { return js::attrNames(m.dom.get(), b, c); });
  for (size_t i = 0; i < names.size();) {
    size_t j = names.find(' ', i);
    if (j == std::string::npos) j = names.size();
    std::string k = names.substr(i, j - i);
    if (!k.empty() && !v->Attrs.count(k) && !v->Props.count(k))
      js::removeAttr(m.dom.get(), k.data(), len(k));
    i = j + 1;
  }
  for (const auto& [k, val] : v->Attrs) setAttr(m.dom.get(), k, val);
  if (!v->HTML.empty())
    js::adoptHTML(m.dom.get(), v->HTML.data(), len(v->HTML));
  else
    hydrateKids(m, v->Children);
  setProps(m, *v);
  syncListeners(m, *v);
  return m;
}

// Walks the existing children alongside the wanted ones: a matching node at the same position
// is adopted, anything else is created in its place, and what is left over goes.
void hydrateKids(mounted& parent, const vdom::NodeList& kids) {
  Handle cur(js::firstChild(parent.dom.get()));
  parent.kids.reserve(kids.size());
  for (const auto& v : kids) {
    if (cur && matches(cur.get(), *v)) {
      Handle next(js::nextSibling(cur.get()));
      parent.kids.push_back(adopt(std::move(cur), v, parent.svgKids));
      cur = std::move(next);
    } else {
      parent.kids.push_back(create(v, parent.svgKids));
      js::insertBefore(parent.dom.get(), parent.kids.back().dom.get(), cur.get());
    }
  }
  if (cur) js::removeFrom(cur.get());
}

void patch(mounted& m, const vdom::Node& v, bool parentSVG, js::handle parent);

void patchKids(mounted& p, const vdom::NodeList& kids) {
  size_t common = std::min(p.kids.size(), kids.size());
  for (size_t i = 0; i < common; i++) patch(p.kids[i], kids[i], p.svgKids, p.dom.get());
  for (size_t i = common; i < kids.size(); i++) {
    p.kids.push_back(create(kids[i], p.svgKids));
    js::insertBefore(p.dom.get(), p.kids.back().dom.get(), 0);
  }
  while (p.kids.size() > kids.size()) {
    js::removeNode(p.kids.back().dom.get());
    p.kids.pop_back();
  }
}

void patchAttrs(js::handle el, const vdom::VNode& old, const vdom::VNode& v) {
  for (const auto& [k, val] : old.Attrs)
    if (!v.Attrs.count(k)) js::removeAttr(el, k.data(), len(k));
  for (const auto& [k, val] : v.Attrs) {
    auto it = old.Attrs.find(k);
    if (it == old.Attrs.end() || it->second != val) setAttr(el, k, val);
  }
}

void patch(mounted& m, const vdom::Node& v, bool parentSVG, js::handle parent) {
  const vdom::VNode& old = *m.v;
  bool sameKind = isText(old) ? isText(*v) : (!isText(*v) && old.Tag == v->Tag && elementIsSVG(old, parentSVG) == elementIsSVG(*v, parentSVG));
  if (!sameKind) {
    mounted fresh = create(v, parentSVG);
    js::insertBefore(parent, fresh.dom.get(), m.dom.get());
    js::removeNode(m.dom.get());
    m = std::move(fresh);
    return;
  }
  js::handle el = m.dom.get();
  if (isText(*v)) {
    if (old.Text != v->Text) js::setText(el, v->Text.data(), len(v->Text));
    m.v = v;
    return;
  }
  patchAttrs(el, old, *v);
  if (!v->HTML.empty()) {
    if (!m.kids.empty() || old.HTML != v->HTML) {
      m.kids.clear();  // the markup below replaces their DOM nodes
      js::setHTML(el, v->HTML.data(), len(v->HTML));
    }
  } else {
    if (!old.HTML.empty()) js::setHTML(el, "", 0);
    patchKids(m, v->Children);
  }
  for (const auto& [k, val] : old.Props)
    if (!v->Props.count(k)) js::clearProp(el, k.data(), len(k));
  // Always assigned (the shim skips equal values): the control then shows what the state says
  // even after the user changed it and no handler stored the change.
  setProps(m, *v);
  syncListeners(m, *v);
  m.v = v;
}

vdom::NodeList renderRoot(root& r) {
  vdom::NodeList kids;
  if (vdom::Node n = r.render ? r.render() : nullptr) kids.push_back(std::move(n));
  return kids;
}

int32_t countNodes(const mounted& m) {
  int32_t n = 1;
  for (const auto& k : m.kids) n += countNodes(k);
  return n;
}

}  // namespace

bool Mount(const std::string& id, RenderFunc render) {
  Handle el(js::getElementById(id.data(), len(id)));
  if (!el) return false;
  auto r = std::make_unique<root>();
  r->container.dom = std::move(el);
  r->render = std::move(render);
  theRoot() = std::move(r);
  vdom::Schedule() = [] { RequestRender(); };
  root& cur = *theRoot();
  hydrateKids(cur.container, renderRoot(cur));
  return true;
}

void RequestRender() {
  root* r = theRoot().get();
  if (!r || r->framePending) return;
  r->framePending = true;
  js::requestFrame();
}

void renderFrame() {
  root* r = theRoot().get();
  if (!r) return;
  // Cleared first: a change made while rendering asks for the next frame.
  r->framePending = false;
  patchKids(r->container, renderRoot(*r));
  if (r->pageChanges) {
    r->pageChanges = false;
    js::pageShown(r->container.dom.get());
  }
}

void PageChangesAtNextRender() {
  if (root* r = theRoot().get()) r->pageChanges = true;
}

void Unmount() {
  vdom::Schedule() = nullptr;
  theRoot().reset();
}

int32_t MountedNodeCount() {
  root* r = theRoot().get();
  return r ? countNodes(r->container) : 0;
}

}  // namespace vorn::wasmruntime
