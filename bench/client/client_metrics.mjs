#!/usr/bin/env node
// Client figures for bench/run, printed as ONE JSON line on standard output (progress goes to
// standard error):
//
//   node bench/client/client_metrics.mjs <pellix binary> [app.wasm]
//
//   app_wasm_bytes, app_wasm_gzip_bytes  the client as built (gzip: zlib, level 9)
//   hydrated_ms_median, hydrated_ms      navigation start to a hydrated "/", five fresh loads
//
// "Hydrated" is the moment the client has taken the server-rendered page over: the boot script
// publishes the runtime as window.__vornRuntime and then starts it, and start() returns only
// once #app is live. A setter installed before any page script records that assignment and,
// in a microtask (which runs once the synchronous start has returned), the time since navigation
// start. Each load then proves the page is live by clicking a counter, outside the timing.
//
// The server is the real pellix (-watch=false) over a temporary copy of the web root.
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
  if (fs.existsSync(path.join(wwwroot, "app.css"))) fs.copyFileSync(path.join(wwwroot, "app.css"), path.join(web, "app.css"));
  fs.copyFileSync(path.join(repoRoot, "wasmruntime/wasm_exec.js"), path.join(web, "wasm_exec.js"));
  return dir;
}

function recordHydration() {
  let runtime;
  Object.defineProperty(window, "__vornRuntime", {
    configurable: true,
    get: () => runtime,
    set: (rt) => {
      runtime = rt;
      queueMicrotask(() => {
        if (window.__hydratedAt !== undefined) return;
        window.__hydratedAt = performance.now();
        // The page's listeners are attached at that moment, or the mark would be too early.
        window.__listenersAtMark = rt.exports ? rt.exports.vorn_listeners() : 0;
      });
    },
  });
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
      await page.locator(".counter", { hasText: "Apples" }).getByRole("button", { name: "+", exact: true }).click();
      await page.waitForFunction(() => document.querySelector(".counter .badge").textContent === "1");
      await context.close();
      console.error(`client_metrics: load ${i + 1}: hydrated after ${round(times[i])} ms`);
    }
    console.log(JSON.stringify({
      app_wasm_bytes: bytes.length,
      app_wasm_gzip_bytes: gzipBytes,
      hydrated_ms_median: round(median(times)),
      hydrated_ms: times.map(round),
      loads: LOADS,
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
