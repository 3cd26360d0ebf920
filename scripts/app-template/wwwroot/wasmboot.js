// Boots the browser client: loads app.wasm into the runtime shim (wasm_exec.js, loaded just
// before this script) and starts it, which takes over the server-rendered #app in place.
//
// When the client cannot run (no app.wasm, no shim, or a shim of another version) the page stays
// exactly as the server rendered it (links still work) and one console error says why.
//
// It also publishes the two hooks of the live-reload script's hot swap:
//   __orvikPrepare() -> Promise<start>  fetches and compiles the new app.wasm while the old
//                                        client keeps running; start() runs it.
//   __orvikDispose()                    stops the running client after it snapshots its signals;
//                                        the next start() restores them.
// and, for tests and debugging, the running runtime as __vornRuntime.
"use strict";
(() => {
  const script = document.currentScript;
  const wasmURL = (script && script.dataset.wasm) || "/app.wasm";

  let current = null; // the running VornRuntime
  let carried = null; // state bytes from the last dispose, for the next start

  class BootError extends Error {}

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
    const bytes = new Uint8Array(await resp.arrayBuffer());
    // A server that answers every unknown path with its HTML page does so for a missing
    // app.wasm too: that is "missing", not a broken module.
    if (bytes.length < 4 || bytes[0] !== 0 || bytes[1] !== 0x61 || bytes[2] !== 0x73 || bytes[3] !== 0x6d) {
      const type = resp.headers.get("Content-Type") || "no content type";
      throw new BootError(`vorn: ${wasmURL} is missing (the server answered ${type}, not WebAssembly), so the client cannot start; the page stays as the server rendered it`);
    }
    const module = await WebAssembly.compile(bytes);
    const rt = new VornRuntime();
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
    current = rt;
    globalThis.__vornRuntime = rt;
    rt.start(state);
  }

  globalThis.__orvikPrepare = async () => {
    const rt = await load(true);
    return () => {
      try {
        start(rt, carried);
      } catch (err) {
        // The old client is gone already; a reload is the only way back to a live page.
        console.error("vorn: the new client failed to start:", err);
        location.reload();
      }
    };
  };

  globalThis.__orvikDispose = () => {
    if (!current) return;
    carried = current.dispose();
    current = null;
  };

  load(false)
    .then((rt) => start(rt, null))
    .catch((err) => console.error(err instanceof BootError ? err.message : `vorn: the client failed to start: ${err}`));
})();
