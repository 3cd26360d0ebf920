#include "wasmdevserver/livereload/client_js.hpp"

namespace vorn::wasmdevserver::livereload {

// Plain ES5 so that any browser a developer opens runs it; non-ASCII texts are written as
// escapes so that the script reads the same whatever charset a proxy or cache assumes.
const std::string_view liveReloadScript = R"js((function () {
  "use strict";

  var OVERLAY_ID = "__orvik_error";
  var RETRY_MS = 1000;

  function overlayElement() {
    var el = document.getElementById(OVERLAY_ID);
    if (el) return el;
    el = document.createElement("div");
    el.id = OVERLAY_ID;
    el.style.cssText =
      "position:fixed;inset:0;z-index:2147483647;margin:0;padding:24px 28px;" +
      "background:rgba(24,24,27,0.97);color:#e4e4e7;overflow:auto;" +
      "font:13px/1.55 ui-monospace, SFMono-Regular, Menlo, Consolas, monospace";
    document.body.appendChild(el);
    return el;
  }

  // The build output is compiler text, not markup: it only ever reaches the page through
  // textContent, so a "<script>" in an error message stays visible text.
  function show(text) {
    var el = overlayElement();
    while (el.firstChild) el.removeChild(el.firstChild);

    var heading = document.createElement("div");
    heading.style.cssText = "color:#f87171;font-weight:700;font-size:15px;margin-bottom:14px";
    heading.textContent = "\u26a0  orvik \u2014 build failed";

    var body = document.createElement("pre");
    body.style.cssText = "margin:0;white-space:pre-wrap;word-break:break-word";
    body.textContent =
      text === undefined || text === null || text === "" ? "(no compiler output)" : String(text);

    el.appendChild(heading);
    el.appendChild(body);
  }

  function hide() {
    var el = document.getElementById(OVERLAY_ID);
    if (el && el.parentNode) el.parentNode.removeChild(el);
  }

  window.__orvikErrorOverlay = { show: show, hide: hide };

  // A fault of the running client (a trap, or an abort) in the same overlay as a failed build:
  // the error and its stack as plain text, and a way back, since that client reacts no more.
  // The boot script calls it; the next hot swap's hide() removes it like a build error.
  function showFault(text) {
    var el = overlayElement();
    while (el.firstChild) el.removeChild(el.firstChild);

    var heading = document.createElement("div");
    heading.style.cssText = "color:#f87171;font-weight:700;font-size:15px;margin-bottom:14px";
    heading.textContent = "\u26a0  orvik \u2014 client stopped";

    var reload = document.createElement("button");
    reload.type = "button";
    reload.textContent = "Reload page";
    reload.style.cssText =
      "margin:0 0 14px;padding:4px 12px;border:1px solid #71717a;border-radius:6px;" +
      "background:#27272a;color:#e4e4e7;font:inherit;cursor:pointer";
    reload.onclick = function () {
      location.reload();
    };

    var body = document.createElement("pre");
    body.style.cssText = "margin:0;white-space:pre-wrap;word-break:break-word";
    body.textContent = text === undefined || text === null || text === "" ? "(no details)" : String(text);

    el.appendChild(heading);
    el.appendChild(reload);
    el.appendChild(body);
  }

  window.__orvikShowFault = showFault;

  function fullReload(err) {
    if (err !== undefined) console.error(err);
    location.reload();
  }

  // The new client is fetched and compiled first, while the old page stays on screen; the
  // switch itself runs in one task so the browser never paints an empty application.
  function hotSwap() {
    if (typeof window.__orvikPrepare !== "function") {
      fullReload();
      return;
    }
    var prepared;
    try {
      prepared = Promise.resolve(window.__orvikPrepare());
    } catch (err) {
      fullReload(err);
      return;
    }
    prepared.then(
      function (start) {
        hide();
        if (typeof window.__orvikDispose === "function") {
          try {
            window.__orvikDispose();
          } catch (err) {
            console.error(err);
          }
        }
        try {
          start();
        } catch (err) {
          // The old client is gone already; a reload is the only way back to a live page.
          fullReload(err);
        }
      },
      function (err) {
        fullReload(err);
      }
    );
  }

  function onMessage(event) {
    var msg;
    try {
      msg = JSON.parse(event.data);
    } catch (err) {
      return;
    }
    if (msg === null || typeof msg !== "object") return;
    if (msg.type === "reload") hotSwap();
    else if (msg.type === "error") show(msg.msg);
    else if (msg.type === "building") console.log("[hot reload] rebuilding\u2026");
  }

  // Retries forever at a fixed pace: this is what brings the page back after a server restart.
  function connect() {
    var url = (location.protocol === "https:" ? "wss://" : "ws://") + location.host + "/livereload";
    var ws;
    try {
      ws = new WebSocket(url);
    } catch (err) {
      setTimeout(connect, RETRY_MS);
      return;
    }
    ws.onmessage = onMessage;
    ws.onclose = function () {
      setTimeout(connect, RETRY_MS);
    };
    ws.onerror = function () {
      try {
        ws.close();
      } catch (err) {}
    };
  }

  connect();
})();
)js";

void serveClientJS(vorn::http::ResponseWriter& w, const vorn::http::Request&) {
  w.header().set("Content-Type", "text/javascript; charset=utf-8");
  w.header().set("Cache-Control", "no-store");
  w.writeHeader(200);
  (void)w.write(liveReloadScript);
}

}  // namespace vorn::wasmdevserver::livereload
