// Boots the browser client: loads app.wasm into the runtime shim (wasm_exec.js, loaded just
// before this script) and starts it, which takes over the server-rendered #app in place.
//
// When the client cannot run (no app.wasm, no shim, or a shim of another version) the page stays
// exactly as the server rendered it (links still work) and one console error says why.
//
// It also publishes the two hooks of the live-reload script's hot swap:
//   __orvikPrepare() -> Promise<start>  fetches and compiles the new app.wasm, and loads a fresh
//                                        copy of the page's own stylesheets beside the old ones,
//                                        while the old client keeps running; start() drops the
//                                        old stylesheets and runs the new client.
//   __orvikDispose()                    stops the running client after it snapshots its signals;
//                                        the next start() restores them.
// and, for tests and debugging, the running runtime as __vornRuntime.
//
// A fault that stops the client (a trap or an abort) is shown in the live-reload overlay when
// the page has one (watch mode), with the error's stack.
"use strict";
(() => {
  const script = document.currentScript;
  const wasmURL = (script && script.dataset.wasm) || "/app.wasm";

  let current = null; // the running VornRuntime
  let carried = null; // state bytes from the last dispose, for the next start
  let started = false; // a client has started on this page (the page's own or a swapped one)

  class BootError extends Error {}

  // The client is gone after a fault; in watch mode the developer sees why at once, with the
  // wasm stack (the development build keeps the function names). Otherwise the shim's console
  // line is all there is.
  function reportFault(where, err) {
    if (typeof globalThis.__orvikShowFault !== "function") return;
    globalThis.__orvikShowFault(`The client stopped after a fault in ${where}:\n\n${faultText(err)}`);
  }

  // The error's own text ("RuntimeError: unreachable"), then its stack. V8 starts err.stack with
  // that same text; Firefox and WebKit give the frames alone. So the text is always written
  // first and dropped from the stack when the stack repeats it, and the reader sees it once.
  function faultText(err) {
    let head;
    try {
      head = String(err);
    } catch {
      head = "(an error that cannot be shown as text)";
    }
    let stack = err && typeof err === "object" && err.stack ? String(err.stack) : "";
    if (stack.startsWith(head)) stack = stack.slice(head.length);
    stack = stack.replace(/^\n+/, "").trimEnd();
    return stack ? `${head}\n${stack}` : head;
  }

  // The stylesheets the page links from its own server are build outputs too (app.css), so a
  // swap brings fresh copies. Each copy loads right after its old link, which stays in force
  // until the new client starts: the page is never shown unstyled, and the new rules win once
  // both apply. A copy that fails to load is dropped and the old link stays.
  function freshStylesheets() {
    const pairs = [];
    for (const link of document.querySelectorAll('link[rel="stylesheet"]')) {
      if (!link.href || new URL(link.href).origin !== location.origin) continue;
      const next = link.cloneNode(false);
      const url = new URL(link.href);
      url.searchParams.set("t", String(Date.now()));
      next.href = url.href;
      const loaded = new Promise((resolve) => {
        next.addEventListener("load", () => resolve(true), { once: true });
        next.addEventListener("error", () => resolve(false), { once: true });
      });
      link.after(next);
      pairs.push({ link, next, loaded });
    }
    return {
      // Resolves to one flag per copy: whether it loaded.
      ready: Promise.all(pairs.map((p) => p.loaded)),
      commit(loaded) {
        pairs.forEach((p, i) => (loaded[i] ? p.link : p.next).remove());
      },
      drop() {
        for (const p of pairs) p.next.remove();
      },
    };
  }

  // A module the server labels as WebAssembly is compiled while it downloads, on the engine's
  // own threads, so the page's first layout and paint (which the browser fits in around now)
  // no longer hold the compile up. The stream compiled is a copy: should it fail, the answer's
  // bytes are still there to be judged as before (an HTML page or an empty file is "missing",
  // anything else fails to compile with the engine's own error).
  async function compile(resp) {
    const type = resp.headers.get("Content-Type") || "";
    if (typeof WebAssembly.compileStreaming === "function" && type.split(";")[0].trim().toLowerCase() === "application/wasm") {
      try {
        return await WebAssembly.compileStreaming(resp.clone());
      } catch {
        // Judged below, from the bytes.
      }
    }
    const bytes = new Uint8Array(await resp.arrayBuffer());
    // A server that answers every unknown path with its HTML page does so for a missing
    // app.wasm too: that is "missing", not a broken module.
    if (bytes.length < 4 || bytes[0] !== 0 || bytes[1] !== 0x61 || bytes[2] !== 0x73 || bytes[3] !== 0x6d) {
      throw new BootError(`vorn: ${wasmURL} is missing (the server answered ${type || "no content type"}, not WebAssembly), so the client cannot start; the page stays as the server rendered it`);
    }
    return WebAssembly.compile(bytes);
  }

  async function load(fresh) {
    if (typeof VornRuntime !== "function") {
      throw new BootError("vorn: /wasm_exec.js did not load, so the client cannot start; the page stays as the server rendered it");
    }
    const url = fresh ? `${wasmURL}?t=${Date.now()}` : wasmURL;
    let resp;
    try {
      resp = await fetch(url, { cache: "no-store" });
    } catch (err) {
      throw new BootError(`vorn: ${wasmURL} could not be fetched (${err.message}); the page stays as the server rendered it`);
    }
    if (!resp.ok) {
      throw new BootError(`vorn: ${wasmURL} answered ${resp.status}, so the client cannot start; the page stays as the server rendered it`);
    }
    const module = await compile(resp);
    const rt = new VornRuntime();
    rt.onFault = reportFault;
    try {
      await rt.instantiate(module);
    } catch (err) {
      if (typeof VornShimMismatch === "function" && err instanceof VornShimMismatch) {
        throw new BootError(`vorn: ${err.message}. Delete wwwroot/wasm_exec.js and restart the dev server, which stages the matching one; the page stays as the server rendered it`);
      }
      throw err;
    }
    return rt;
  }

  function start(rt, state) {
    started = true;
    current = rt;
    globalThis.__vornRuntime = rt;
    rt.start(state);
  }

  globalThis.__orvikPrepare = async () => {
    const sheets = freshStylesheets();
    let rt, loaded;
    try {
      [rt, loaded] = await Promise.all([load(true), sheets.ready]);
    } catch (err) {
      sheets.drop();
      throw err;
    }
    return () => {
      sheets.commit(loaded);
      try {
        start(rt, carried);
      } catch (err) {
        // The old client is gone already. In watch mode the overlay says why, with a reload
        // button (a reload would only start the same client again); otherwise a reload is the
        // only way back to a live page.
        console.error("vorn: the new client failed to start:", err);
        if (typeof globalThis.__orvikShowFault === "function") reportFault("start", err);
        else location.reload();
      }
    };
  };

  // A client stopped by a fault is not asked for its state (its C++ side may be half way
  // through a change): it hands on the snapshot it kept after the last event it handled, and
  // one that faulted before keeping any hands on what it was started with.
  globalThis.__orvikDispose = () => {
    if (!current) return;
    const state = current.dispose();
    if (state) carried = state;
    current = null;
  };

  // A hot swap can come while the page's own client still loads (the live-reload socket may
  // say "reload" as soon as it opens). When the swapped client started first, the page's own
  // one stays unstarted: run beside it, it would take over the same nodes, and the two would
  // patch each other's DOM until one of them faulted.
  load(false)
    .then((rt) => {
      if (!started) start(rt, null);
    })
    .catch((err) => {
      console.error(err instanceof BootError ? err.message : `vorn: the client failed to start: ${err}`);
      if (!(err instanceof BootError)) reportFault("start", err);
    });
})();
