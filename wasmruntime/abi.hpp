// The import set the runtime shim (wasm_exec.js) gives the module. (The shim version both sides
// must agree on is computed from the shim's text by the build: shim_version.hpp.)
//
// Everything here is the raw boundary: strings cross as UTF-8 pointer and length, JS objects as
// integer handles into the shim's table (0 means "none"), and every handle a call returns must
// be given back with `release` (see handle.hpp, which does that). A getter that fills a buffer
// returns the full length, so the caller retries with a larger buffer when it did not fit.
//
// Only the wasm32 build includes this header.
#pragma once

#include <cstdint>

namespace vorn::wasmruntime {

namespace js {

#define VORN_IMPORT(name) __attribute__((import_module("vorn"), import_name(#name)))

using handle = int32_t;

// Tree walking, for taking over server-rendered markup.
VORN_IMPORT(getElementById)
handle getElementById(const char* id, int32_t n);
VORN_IMPORT(firstChild)
handle firstChild(handle node);
VORN_IMPORT(nextSibling)
handle nextSibling(handle node);
// 1 for an element, 3 for a text node, other DOM node types as numbered by the DOM.
VORN_IMPORT(nodeKind)
int32_t nodeKind(handle node);
VORN_IMPORT(localName)
int32_t localName(handle el, char* buf, int32_t cap);
// Attribute names separated by single spaces.
VORN_IMPORT(attrNames)
int32_t attrNames(handle el, char* buf, int32_t cap);
// Removes node and all the siblings after it from the document.
VORN_IMPORT(removeFrom)
void removeFrom(handle node);

// Building and patching. The setters skip the DOM write when the value is already there.
VORN_IMPORT(createElement)
handle createElement(const char* tag, int32_t n, int32_t svg);
VORN_IMPORT(createText)
handle createText(const char* s, int32_t n);
VORN_IMPORT(setText)
void setText(handle node, const char* s, int32_t n);
VORN_IMPORT(setAttr)
void setAttr(handle el, const char* k, int32_t kn, const char* v, int32_t vn);
VORN_IMPORT(removeAttr)
void removeAttr(handle el, const char* k, int32_t kn);
VORN_IMPORT(setProp)
void setProp(handle el, const char* k, int32_t kn, const char* v, int32_t vn);
VORN_IMPORT(clearProp)
void clearProp(handle el, const char* k, int32_t kn);
VORN_IMPORT(setHTML)
void setHTML(handle el, const char* s, int32_t n);
// Keeps the element's children when they already are what markup s parses to (taking over
// server-rendered raw markup), else replaces them.
VORN_IMPORT(adoptHTML)
void adoptHTML(handle el, const char* s, int32_t n);
// ref 0 appends.
VORN_IMPORT(insertBefore)
void insertBefore(handle parent, handle child, handle ref);
VORN_IMPORT(removeNode)
void removeNode(handle node);
VORN_IMPORT(release)
void release(handle h);

// Events: the listener calls the export vorn_event(id, event handle).
VORN_IMPORT(listen)
void listen(handle target, const char* name, int32_t n, int32_t id);
VORN_IMPORT(unlisten)
void unlisten(int32_t id);
VORN_IMPORT(eventValue)
int32_t eventValue(handle ev, char* buf, int32_t cap);
VORN_IMPORT(preventDefault)
void preventDefault(handle ev);
// 0 for a click with Ctrl, Meta, Shift or Alt held or with another button than the primary one;
// 1 for any other event.
VORN_IMPORT(eventPlainClick)
int32_t eventPlainClick(handle ev);

// Location and history.
VORN_IMPORT(locationPath)
int32_t locationPath(char* buf, int32_t cap);
VORN_IMPORT(pushState)
void pushState(const char* path, int32_t n);
// A navigation or history move has drawn its page into container: focus moves to its main
// content (without scrolling) and the page is announced in a polite live region outside it.
VORN_IMPORT(pageShown)
void pageShown(handle container);
// The query, without the "?".
VORN_IMPORT(locationSearch)
int32_t locationSearch(char* buf, int32_t cap);
// The document's title; n == 0 gives it back the title it had before any page set one.
VORN_IMPORT(setTitle)
void setTitle(const char* s, int32_t n);

// Scheduling: vorn_frame() on the next animation frame (one pending request at most),
// vorn_timer(id) after ms milliseconds.
VORN_IMPORT(requestFrame)
void requestFrame();
VORN_IMPORT(setTimer)
void setTimer(int32_t id, int32_t ms);
VORN_IMPORT(clearTimer)
void clearTimer(int32_t id);

// Network: vorn_fetch_done(id, status, body) later; status 0 means no response, with the error
// text as body.
VORN_IMPORT(fetch)
void fetch(int32_t id, const char* method, int32_t mn, const char* url, int32_t un,
           const char* contentType, int32_t cn, const char* body, int32_t bn);

// Hot swap: hands the signal snapshot to the shim for the next instance.
VORN_IMPORT(saveState)
void saveState(const char* p, int32_t n);

#undef VORN_IMPORT

}  // namespace js
}  // namespace vorn::wasmruntime
