// Mounting a component tree into the live document and keeping it up to date.
//
// `Mount` takes over an element that already holds the server-rendered markup of the same tree:
// the first render adopts the existing DOM nodes wherever they match (same tag, or both text)
// and only creates or removes what differs, so the browser never shows an empty container.
// Later renders patch the DOM in place: attributes, properties, text, raw markup, children
// (matched by position) and listeners change on the existing nodes, which keeps focus and the
// caret of an input that is being typed into.
//
// Renders are never run inside an event handler: `Mount` installs `vdom::Schedule` so that a
// signal change only requests an animation frame, and all changes before that frame give one
// render.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "vdom/vnode.hpp"

namespace vorn::wasmruntime {

using RenderFunc = std::function<vdom::Node()>;

// Takes over the element with this id and renders `render` into it now; from then on every
// call of vdom::Schedule() leads to one render on the next animation frame. Returns false (and
// does nothing) when the document has no such element. One mount per client.
bool Mount(const std::string& id, RenderFunc render);

// Requests a render on the next animation frame (what vdom::Schedule does once mounted).
void RequestRender();

// Renders at once (the animation frame's callback).
void renderFrame();

// The next render shows another page (a navigation or a history move): once it is drawn, focus
// moves to the page's main content and the page is announced to screen readers (js::pageShown),
// as a page load would do for them.
void PageChangesAtNextRender();

// Forgets the mounted tree and its listeners; the DOM keeps what it shows (the next client
// instance takes it over).
void Unmount();

// Number of DOM nodes the mounted tree holds (tests compare it with the shim's handle count).
int32_t MountedNodeCount();

}  // namespace vorn::wasmruntime
