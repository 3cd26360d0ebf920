#!/usr/bin/env node
// Client figures for bench/run, printed as ONE JSON line on standard output (progress goes to
// standard error):
//
//   node bench/client/client_metrics.mjs <pellix binary> [app.wasm]
//
//   app_wasm_bytes, app_wasm_gzip_bytes  the client as built (gzip: zlib, level 9)
//   hydrated_ms_median, hydrated_ms      navigation start to a hydrated "/", five fresh loads
//   timeline_ms_median                   where those milliseconds go: the median of each mark
//                                        below over the same loads, from navigation start
//
// The marks (the browser's resource timing, and the moments the boot script calls the calls
// named): the document's last byte ("document"), the runtime shim's and the boot script's
// ("wasm_exec.js", "wasmboot.js"), the module's request and last byte ("app.wasm request",
// "app.wasm"; a preload asks before the boot script runs), the boot script's fetch ("fetch"),
// compile start and end ("compile", "compiled"), instantiate end ("instantiated"), the start of
// start() ("start") and "hydrated".
//
// "Hydrated" is the moment the client has taken the server-rendered page over: the boot script
// publishes the runtime as window.__vornRuntime and then starts it, and start() returns only
// once #app is live. A setter installed before any page script records that assignment and,
// in a microtask (which runs once the synchronous start has returned), the time since navigation
// start. Each load then proves the page is live by clicking a counter, outside the timing.
//
// The server is the real pellix (-watch=false) over a temporary copy of the web root, with the
// app's real stylesheet (built as the dev server's build does, when the web root has none): a
// page whose stylesheet is missing is answered with the HTML document for it, which the browser
// drops, and lays out an unstyled page sooner than a user's browser would.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

import { launch, repoRoot, startPellix, tempDir } from "../../tests/browser/harness.mjs";

const LOADS = 5;

const pellix = process.argv[2] ? path.resolve(process.argv[2]) : "";
if (!pellix) {
  console.error("usage: client_metrics.mjs <pellix binary> [app.wasm]");
  process.exit(2);
}
const wwwroot = path.join(repoRoot, "cmd/examples/pellix/wwwroot");
const wasm = path.resolve(process.argv[3] || path.join(wwwroot, "app.wasm"));

function webRootCopy() {
  const dir = tempDir("vorn-bench-client-");
  const web = path.join(dir, "wwwroot");
  fs.mkdirSync(web);
  fs.copyFileSync(wasm, path.join(web, "app.wasm"));
  fs.copyFileSync(path.join(wwwroot, "wasmboot.js"), path.join(web, "wasmboot.js"));
  if (fs.existsSync(path.join(wwwroot, "app.css"))) {
    fs.copyFileSync(path.join(wwwroot, "app.css"), path.join(web, "app.css"));
  } else {
    const built = spawnSync(path.join(repoRoot, "node_modules/.bin/tailwindcss"),
      ["-i", "cmd/examples/pellix/css/app.css", "-o", path.join(web, "app.css")], { cwd: repoRoot, encoding: "utf8" });
    if (built.status !== 0) throw new Error(`the stylesheet did not build: ${built.stderr}`);
  }
  fs.copyFileSync(path.join(repoRoot, "wasmruntime/wasm_exec.js"), path.join(web, "wasm_exec.js"));
  return dir;
}

function recordHydration() {
  // The boot script's calls, wrapped before any page script runs; each wrapper costs a call.
  const marks = (window.__marks = {});
  const mark = (name) => {
    if (marks[name] === undefined) marks[name] = performance.now();
  };
  const fetch = window.fetch;
  window.fetch = (...args) => {
    mark("fetch");
    return fetch(...args);
  };
  for (const name of ["compile", "compileStreaming"]) {
    const call = WebAssembly[name];
    WebAssembly[name] = async (...args) => {
      mark("compile");
      const module = await call(...args);
      mark("compiled");
      return module;
    };
  }
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = async (...args) => {
    const result = await instantiate(...args);
    mark("instantiated");
    return result;
  };
  let runtime;
  Object.defineProperty(window, "__vornRuntime", {
    configurable: true,
    get: () => runtime,
    set: (rt) => {
      runtime = rt;
      mark("start");
      queueMicrotask(() => {
        if (window.__hydratedAt !== undefined) return;
        window.__hydratedAt = performance.now();
        // The page's listeners are attached at that moment, or the mark would be too early.
        window.__listenersAtMark = rt.exports ? rt.exports.vorn_listeners() : 0;
      });
    },
  });
}

// One load's marks (see the top of the file), in milliseconds from navigation start; a mark the
// load did not reach is NaN.
function timeline() {
  const at = (name) => performance.getEntriesByName(new URL(name, location.href).href)[0];
  const nav = performance.getEntriesByType("navigation")[0];
  const m = window.__marks;
  const t = {
    document: nav.responseEnd,
    "wasm_exec.js": at("/wasm_exec.js")?.responseEnd,
    "wasmboot.js": at("/wasmboot.js")?.responseEnd,
    "app.wasm request": at("/app.wasm")?.startTime,
    "app.wasm": at("/app.wasm")?.responseEnd,
    fetch: m.fetch,
    compile: m.compile,
    compiled: m.compiled,
    instantiated: m.instantiated,
    start: m.start,
    hydrated: window.__hydratedAt,
  };
  for (const k of Object.keys(t)) if (typeof t[k] !== "number") t[k] = NaN;
  return t;
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const round = (x) => Math.round(x * 10) / 10;

async function main() {
  const bytes = fs.readFileSync(wasm);
  const gzipBytes = zlib.gzipSync(bytes, { level: 9 }).length;

  const dir = webRootCopy();
  let server = null;
  let browser = null;
  try {
    server = await startPellix(pellix, dir);
    browser = await launch();
    const times = [];
    const timelines = [];
    for (let i = 0; i < LOADS; i++) {
      // A fresh context each time: no cached module, no state from the previous load.
      const context = await browser.newContext();
      const page = await context.newPage();
      page.setDefaultTimeout(60000);
      await page.addInitScript(recordHydration);
      await page.goto(server.url + "/");
      await page.waitForFunction(() => window.__hydratedAt !== undefined);
      const mark = await page.evaluate(() => ({ at: window.__hydratedAt, listeners: window.__listenersAtMark }));
      if (!(mark.listeners > 0)) throw new Error(`the client had no listeners when marked hydrated (${mark.listeners})`);
      times.push(mark.at);
      timelines.push(await page.evaluate(timeline));
      await page.locator(".counter", { hasText: "Apples" }).getByRole("button", { name: "+", exact: true }).click();
      await page.waitForFunction(() => document.querySelector(".counter .badge").textContent === "1");
      await context.close();
      console.error(`client_metrics: load ${i + 1}: hydrated after ${round(times[i])} ms`);
    }
    const marks = Object.fromEntries(Object.keys(timelines[0]).map((k) => [k, round(median(timelines.map((t) => t[k])))]));
    console.error(`client_metrics: medians (ms): ${Object.entries(marks).map(([k, v]) => `${k} ${v}`).join(", ")}`);
    console.log(JSON.stringify({
      app_wasm_bytes: bytes.length,
      app_wasm_gzip_bytes: gzipBytes,
      hydrated_ms_median: round(median(times)),
      hydrated_ms: times.map(round),
      loads: LOADS,
      timeline_ms_median: marks,
    }));
  } finally {
    await browser?.close();
    await server?.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(`client_metrics: ${e.stack || e}`);
  process.exit(1);
});
