/*
 * Holds the page's side of live reload as one JavaScript text and answers requests for it in two
 * forms. In the plain form the script ends in connect, which opens a WebSocket to /livereload on
 * the page's own host; onMessage then passes "reload" to hotSwap, "error" to the overlay,
 * "warnings" to the corner notice and "building" to the console. In the refused form an assignment
 * in front of the script makes it show a reason and open no socket. C++ and script meet in the
 * global __vornLiveReloadRefused, whose name must agree in both.
 */
#include "wasmdevserver/livereload/client_js.hpp"

#include <string>

#include "wasmdevserver/livereload/json_str.hpp"

namespace vorn::wasmdevserver::livereload {

// Plain ES5 so that any browser a developer opens runs it; non-ASCII texts are written as
// escapes so that the script reads the same whatever charset a proxy or cache assumes.
const std::string_view liveReloadScript = R"js((function () {
  "use strict";

  var OVERLAY_ID = "__orvik_error";
  var RETRY_MS = 1000;
  // A socket that was open and closes is tried again at once: a server that hands over to its
  // rebuilt program closes it as the new program takes its place, and the new connection waits
  // in the same listening socket until that program (which tells this page to swap in the
  // client that goes with it) accepts it. A server that is gone refuses it, and the tries after
  // that keep the fixed pace.
  var RECONNECT_MS = 0;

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

  // --- Showing build output.
  //
  // The text arrives as the tools printed it and stays that way on the wire; only what is shown
  // is prepared for reading. Tools colour their output with SGR escape sequences (the stylesheet
  // tool does whatever the settings): those become colours, and every other escape sequence is
  // dropped, so no escape character is ever visible. Compiler and linker command lines, 1-2 KB
  // each, are folded to one line that unfolds on a click, so the first diagnostic is near the top;
  // error and warning lines are marked. Every piece goes in as plain text (textContent), never
  // as markup, and the element keeps every visible character of the output.

  // Colours 0-7 and 8-15 (bright), as a terminal with a dark theme shows them on this overlay.
  var PALETTE = [
    "#52525b", "#f87171", "#4ade80", "#facc15", "#60a5fa", "#e879f9", "#22d3ee", "#e4e4e7",
    "#a1a1aa", "#fca5a5", "#86efac", "#fde047", "#93c5fd", "#f0abfc", "#67e8f9", "#ffffff"
  ];
  var ERROR_COLOUR = "#f87171";
  var WARNING_COLOUR = "#fbbf24";

  // CSI sequences (SGR among them), OSC sequences (hyperlinks, titles) and any other ESC pair.
  var ESCAPES = /\x1b\[([\x30-\x3f]*)[\x20-\x2f]*([\x40-\x7e])|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)?|\x1b[\x40-\x5f]?/g;

  function colour256(n) {
    if (n < 16) return PALETTE[n];
    if (n < 232) {
      var steps = [0, 95, 135, 175, 215, 255];
      n -= 16;
      return "rgb(" + steps[Math.floor(n / 36)] + "," + steps[Math.floor(n / 6) % 6] + "," + steps[n % 6] + ")";
    }
    var grey = 8 + (n - 232) * 10;
    return "rgb(" + grey + "," + grey + "," + grey + ")";
  }

  // Applies one SGR parameter list to the attributes; parameters it does not know are dropped.
  function applySGR(attrs, params) {
    var p = params === "" ? [0] : params.split(/[;:]/).map(function (s) { return s === "" ? 0 : +s; });
    for (var i = 0; i < p.length; i++) {
      var n = p[i];
      if (n === 0) {
        attrs.fg = attrs.bg = null;
        attrs.bold = attrs.dim = attrs.italic = attrs.underline = false;
      } else if (n === 1) attrs.bold = true;
      else if (n === 2) attrs.dim = true;
      else if (n === 3) attrs.italic = true;
      else if (n === 4) attrs.underline = true;
      else if (n === 22) attrs.bold = attrs.dim = false;
      else if (n === 23) attrs.italic = false;
      else if (n === 24) attrs.underline = false;
      else if (n >= 30 && n <= 37) attrs.fg = PALETTE[n - 30];
      else if (n >= 90 && n <= 97) attrs.fg = PALETTE[n - 90 + 8];
      else if (n === 39) attrs.fg = null;
      else if (n >= 40 && n <= 47) attrs.bg = PALETTE[n - 40];
      else if (n >= 100 && n <= 107) attrs.bg = PALETTE[n - 100 + 8];
      else if (n === 49) attrs.bg = null;
      else if (n === 38 || n === 48) {
        var c = null;
        if (p[i + 1] === 5 && i + 2 < p.length) {
          c = colour256(Math.min(255, p[i + 2]));
          i += 2;
        } else if (p[i + 1] === 2 && i + 4 < p.length) {
          c = "rgb(" + Math.min(255, p[i + 2]) + "," + Math.min(255, p[i + 3]) + "," + Math.min(255, p[i + 4]) + ")";
          i += 4;
        } else {
          break; // a colour form it does not know: the rest of the list cannot be read
        }
        if (n === 38) attrs.fg = c;
        else attrs.bg = c;
      }
    }
  }

  function attrStyle(a) {
    var s = "";
    if (a.fg) s += "color:" + a.fg + ";";
    if (a.bg) s += "background:" + a.bg + ";";
    if (a.bold) s += "font-weight:700;";
    if (a.dim) s += "opacity:0.6;";
    if (a.italic) s += "font-style:italic;";
    if (a.underline) s += "text-decoration:underline;";
    return s;
  }

  // The output as lines of runs: each run a visible text and the style its escapes gave it.
  function parseOutput(text) {
    var attrs = { fg: null, bg: null, bold: false, dim: false, italic: false, underline: false };
    var lines = [[]];
    function add(t) {
      var parts = t.split("\n");
      for (var i = 0; i < parts.length; i++) {
        if (i > 0) lines.push([]);
        if (parts[i] !== "") lines[lines.length - 1].push({ text: parts[i], style: attrStyle(attrs) });
      }
    }
    var last = 0;
    var m;
    ESCAPES.lastIndex = 0;
    while ((m = ESCAPES.exec(text)) !== null) {
      if (m.index > last) add(text.slice(last, m.index));
      if (m[2] === "m") applySGR(attrs, m[1]);
      last = ESCAPES.lastIndex;
    }
    if (last < text.length) add(text.slice(last));
    return lines;
  }

  // A compiler's or linker's command line as build tools print it before the diagnostics.
  function isCommandLine(line) {
    return line.length > 300 && /(^|\s)-(o|c|I|l|L|W|f|std=|isystem|target)/.test(line) &&
      !/(^|\s|:)(fatal error|error|warning):\s/.test(line);
  }

  // "error" for a diagnostic of an error (a compiler's, a linker's, the stylesheet tool's boxed
  // "Error:"), "warning" for a warning, "failed" for the build tool's own failure line.
  function lineKind(line) {
    if (/(^|\s|:)(fatal error|error):\s/.test(line) || /^(\u2502 )?Error:/.test(line)) return "error";
    if (/(^|\s|:)warning:\s/.test(line)) return "warning";
    if (/^FAILED: /.test(line)) return "failed";
    return "";
  }

  function renderOutput(into, text) {
    var lines = parseOutput(text);
    var firstError = true;
    for (var i = 0; i < lines.length; i++) {
      if (i > 0) into.appendChild(document.createTextNode("\n"));
      var runs = lines[i];
      var plain = runs.map(function (r) { return r.text; }).join("");
      var box = into;
      if (isCommandLine(plain)) {
        box = document.createElement("span");
        box.title = "a command line of " + plain.length + " characters: click to unfold";
        box.style.cssText = "display:inline-block;max-width:100%;overflow:hidden;text-overflow:ellipsis;" +
          "white-space:nowrap;vertical-align:bottom;color:#71717a;cursor:pointer";
        box.onclick = function () {
          this.style.whiteSpace = "pre-wrap";
          this.style.cursor = "auto";
          this.removeAttribute("title");
        };
        into.appendChild(box);
      } else {
        var kind = lineKind(plain);
        if (kind) {
          box = document.createElement("span");
          // The first error, where reading starts, stands out from the ones after it.
          if (kind === "warning") box.style.cssText = "color:" + WARNING_COLOUR;
          else if (kind === "failed") box.style.cssText = "color:" + ERROR_COLOUR;
          else box.style.cssText = "color:" + ERROR_COLOUR + ";font-weight:700" + (firstError ? ";background:rgba(248,113,113,0.12)" : "");
          if (kind === "error") firstError = false;
          into.appendChild(box);
        }
      }
      for (var j = 0; j < runs.length; j++) {
        if (runs[j].style) {
          var span = document.createElement("span");
          span.style.cssText = runs[j].style;
          span.textContent = runs[j].text;
          box.appendChild(span);
        } else {
          box.appendChild(document.createTextNode(runs[j].text));
        }
      }
    }
  }

  // --- Warnings of a good build: a small notice in a corner that leaves the page usable (the
  // overlay is for failures only). Dismissed by its button; the next good build's reload takes
  // it away (its own warnings, if any, follow the reload), and so does a failed build's overlay.
  var NOTICE_ID = "__orvik_warnings";

  // The × in a notice's corner.
  function dismissButton(onclick) {
    var close = document.createElement("button");
    close.type = "button";
    close.title = "Dismiss";
    close.setAttribute("aria-label", "Dismiss");
    close.textContent = "\u00d7";
    close.style.cssText =
      "position:absolute;top:6px;right:8px;padding:0 6px;border:0;background:none;color:#a1a1aa;" +
      "font:18px/1 sans-serif;cursor:pointer";
    close.onclick = onclick;
    return close;
  }

  function hideWarnings() {
    var el = document.getElementById(NOTICE_ID);
    if (el && el.parentNode) el.parentNode.removeChild(el);
  }

  function showWarnings(count, text) {
    hideWarnings();
    text = text === undefined || text === null ? "" : String(text);
    if (typeof count !== "number" || !(count > 0)) count = 0;
    if (!count) {
      text.split("\n").forEach(function (line) {
        if (lineKind(line) === "warning") count++;
      });
    }
    var el = document.createElement("div");
    el.id = NOTICE_ID;
    el.setAttribute("role", "status");
    el.style.cssText =
      "position:fixed;right:16px;bottom:16px;z-index:2147483646;box-sizing:border-box;" +
      "max-width:760px;max-width:min(760px,calc(100vw - 32px));margin:0;padding:12px 40px 12px 16px;" +
      "border:1px solid #a16207;border-radius:8px;background:rgba(24,24,27,0.96);color:#e4e4e7;" +
      "box-shadow:0 8px 24px rgba(0,0,0,0.35);" +
      "font:12px/1.5 ui-monospace, SFMono-Regular, Menlo, Consolas, monospace";

    var heading = document.createElement("div");
    heading.style.cssText = "color:" + WARNING_COLOUR + ";font-weight:700;margin-bottom:8px";
    heading.textContent = "\u26a0  " + (count || 1) + (count === 1 || !count ? " compiler warning" : " compiler warnings");

    var body = document.createElement("pre");
    body.style.cssText = "margin:0;max-height:30vh;overflow:auto;white-space:pre-wrap;word-break:break-word";
    renderOutput(body, text);

    var close = dismissButton(hideWarnings);

    el.appendChild(heading);
    el.appendChild(body);
    el.appendChild(close);
    document.body.appendChild(el);
  }

  // The build output is compiler text, not markup: it only ever reaches the page through
  // textContent (renderOutput), so a "<script>" in an error message stays visible text.
  function show(text) {
    var el = overlayFrame("build failed");
    var body = outputBlock();
    renderOutput(body, text === undefined || text === null || text === "" ? "(no compiler output)" : String(text));
    el.appendChild(body);
  }

  // The overlay, emptied, with its heading: what follows it is the caller's.
  function overlayFrame(what) {
    var el = overlayElement();
    while (el.firstChild) el.removeChild(el.firstChild);
    var heading = document.createElement("div");
    heading.style.cssText = "color:#f87171;font-weight:700;font-size:15px;margin-bottom:14px";
    heading.textContent = "\u26a0  orvik \u2014 " + what;
    el.appendChild(heading);
    return el;
  }

  function outputBlock() {
    var body = document.createElement("pre");
    body.style.cssText = "margin:0;white-space:pre-wrap;word-break:break-word";
    return body;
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
    var el = overlayFrame("client stopped");

    var reload = document.createElement("button");
    reload.type = "button";
    reload.textContent = "Reload page";
    reload.style.cssText =
      "margin:0 0 14px;padding:4px 12px;border:1px solid #71717a;border-radius:6px;" +
      "background:#27272a;color:#e4e4e7;font:inherit;cursor:pointer";
    reload.onclick = function () {
      location.reload();
    };

    var body = outputBlock();
    body.textContent = text === undefined || text === null || text === "" ? "(no details)" : String(text);

    el.appendChild(reload);
    el.appendChild(body);
  }

  window.__orvikShowFault = showFault;

  function fullReload(err) {
    if (err !== undefined) console.error(err);
    location.reload();
  }

  // One swap at a time: a reload told while a swap is being prepared waits for it and then
  // swaps once more. Two swaps prepared side by side could finish in either order, and the
  // client of the earlier build, fetched first, would then be the one left running.
  var swapping = false;
  var swapAgain = false;

  function swapEnded() {
    swapping = false;
    if (swapAgain) {
      swapAgain = false;
      hotSwap();
    }
  }

  // The new client is fetched and compiled first, while the old page stays on screen; the
  // switch itself runs in one task so the browser never paints an empty application.
  function hotSwap() {
    if (swapping) {
      swapAgain = true;
      return;
    }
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
    swapping = true;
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
          return;
        }
        swapEnded();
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
    if (msg.type === "reload") {
      hideWarnings();
      hotSwap();
    } else if (msg.type === "error") {
      hideWarnings();
      show(msg.msg);
    } else if (msg.type === "building") console.log("[hot reload] rebuilding\u2026");
    else if (msg.type === "warnings") showWarnings(msg.count, msg.msg);
  }

  // The server refuses this page's host for the live-reload socket (it says why in its log
  // too): every try would be refused alike, so the page says it once, out of the way, and
  // tries nothing.
  var REFUSED_ID = "__orvik_livereload_refused";

  function showRefused(text) {
    console.warn("[hot reload] " + text);
    var el = document.createElement("div");
    el.id = REFUSED_ID;
    el.setAttribute("role", "status");
    el.style.cssText =
      "position:fixed;left:16px;bottom:16px;z-index:2147483646;box-sizing:border-box;" +
      "max-width:560px;max-width:min(560px,calc(100vw - 32px));margin:0;padding:12px 40px 12px 16px;" +
      "border:1px solid #52525b;border-radius:8px;background:rgba(24,24,27,0.96);color:#e4e4e7;" +
      "box-shadow:0 8px 24px rgba(0,0,0,0.35);font:12px/1.5 ui-sans-serif, system-ui, sans-serif";
    var body = document.createElement("div");
    body.textContent = text;
    var close = dismissButton(function () {
      if (el.parentNode) el.parentNode.removeChild(el);
    });
    el.appendChild(body);
    el.appendChild(close);
    document.body.appendChild(el);
  }

  // How long ago this page was loaded (its navigation began), as "?age=<ms>": a server that
  // has just taken over from its previous program swaps in its client only in pages older than
  // itself, since a page loaded from it has that client already. Nothing where the browser
  // cannot tell (the server then takes the page for an old one).
  function ageQuery() {
    try {
      var ms = Math.floor(performance.now());
      return ms >= 0 ? "?age=" + ms : "";
    } catch (err) {
      return "";
    }
  }

  // Retries forever at a fixed pace: this is what brings the page back after a server restart.
  function connect() {
    var url = (location.protocol === "https:" ? "wss://" : "ws://") + location.host + "/livereload" + ageQuery();
    var ws;
    try {
      ws = new WebSocket(url);
    } catch (err) {
      setTimeout(connect, RETRY_MS);
      return;
    }
    var opened = false;
    ws.onopen = function () {
      opened = true;
    };
    ws.onmessage = onMessage;
    ws.onclose = function () {
      setTimeout(connect, opened ? RECONNECT_MS : RETRY_MS);
    };
    ws.onerror = function () {
      try {
        ws.close();
      } catch (err) {}
    };
  }

  if (typeof window.__vornLiveReloadRefused === "string") showRefused(window.__vornLiveReloadRefused);
  else connect();
})();
)js";

void serveClientJS(vorn::http::ResponseWriter& w, const vorn::http::Request&) {
  w.header().set("Content-Type", "text/javascript; charset=utf-8");
  // The script is compiled into the server, so a rebuilt server can bring another script along
  // with other messages. A stored copy could then be run against a server it does not match, for
  // example one that sends a message type its onMessage ignores without a word.
  w.header().set("Cache-Control", "no-store");
  // Headers, status and body are given in the order HTTP sends them. The result of the write is
  // dropped because the status has been given by then and no other answer can replace it. A body
  // cut short does no half work in the page: the script is one function expression, so without its
  // end it is a syntax error and none of it runs.
  w.writeHeader(200);
  (void)w.write(liveReloadScript);
}

// Sends the same script with the reason for the refusal assigned to a global in front of it. The
// script finds a string there and calls showRefused instead of connect, so the page logs the
// reason, shows it in a notice that can be dismissed, and never tries the socket. An empty `why`
// still refuses, since the test is for the type and not for the content. The rest of the script is
// set up as usual: __orvikErrorOverlay and __orvikShowFault exist in such a page too, so a client
// that stops can still report its fault.
void serveClientJSRefused(vorn::http::ResponseWriter& w, std::string_view why) {
  // jsonStr escapes "<" and the line separators too: the text is a safe literal in a script.
  std::string body = "window.__vornLiveReloadRefused = " + jsonStr(why) + ";\n";
  // The assignment has to come first, because the script runs as soon as it is evaluated and reads
  // the global at its end; placed after it, the value would arrive when connect had already been
  // called. The semicolon before the line break is needed as well: the script begins with an
  // opening parenthesis, and without the semicolon JavaScript would read the string and the
  // function after it as a call of the string, which throws. The script stays in strict mode
  // behind this prefix, since its "use strict" stands inside the function.
  body += liveReloadScript;
  // The charset covers the reason as well as the script, so it also decides how characters that
  // jsonStr leaves unescaped in `why` are read.
  w.header().set("Content-Type", "text/javascript; charset=utf-8");
  // A stored copy of this form would do more harm than an old script: reused after the page's host
  // is accepted, it would go on showing the notice and never connect, whatever the server would
  // answer by then.
  w.header().set("Cache-Control", "no-store");
  // The status is 200 although the answer is a refusal. Browsers do not run a script that arrives
  // with an error status, so with a 403 the reason would never be shown in the page.
  w.writeHeader(200);
  (void)w.write(body);
}

}  // namespace vorn::wasmdevserver::livereload
