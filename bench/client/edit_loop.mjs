#!/usr/bin/env node
// The edit loop as a developer feels it, for bench/run: ONE JSON line on standard output
// (progress goes to standard error).
//
//   node bench/client/edit_loop.mjs <pellix binary> [edits per kind, default 10]
//
// The real pellix runs in watch mode over a throw-away copy of the tree (tests/hotswap's
// tree_copy.mjs: the repository is never written) with headless Chromium on "/". Three kinds of
// edit, each saved in one rename the given number of times, one after the other:
//   page    the home heading in app/pages.cpp (one translation unit of the app)
//   kit     a comment in webui/buttons.hpp (the kit and every app source that includes it)
//   server  the server counter's label in app/server_counter.cpp
// For each save: the time from the save until the page runs the swapped client (the moment
// the boot script starts it, recorded by the page itself), and its parts: save to the
// "building" frame, "building" to "reload" (the build), "reload" to the swap (fetch, compile,
// stylesheet, start); and from the client build tree's .ninja_log, the slowest compile, the
// archive and the link steps and the span of the whole ninja run. Per kind: median and worst,
// and the median of each build step's own time as the server logs it ("build step server: done
// in 3388 ms"; the server step ends on its own time, often after the next save). A part that a
// sample lacks (a save that landed while the server handed over to its rebuilt program is
// announced to the reconnecting page by a replayed "reload" only) is left out of its median.
//
// Also the build tool's own start: `cmake --build` and `ninja` on the up-to-date tree.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

import { atExit, killAndRemove, launch, newPage, startPellix, trackSockets } from "../../tests/browser/harness.mjs";
import { copyServer, makeRoot, saveAtomically } from "../../tests/hotswap/tree_copy.mjs";

const pellix = process.argv[2] ? path.resolve(process.argv[2]) : "";
const EDITS = Number(process.argv[3] || 10);
if (!pellix) {
  console.error("usage: edit_loop.mjs <pellix binary> [edits per kind]");
  process.exit(2);
}
const patience = 5 * 60 * 1000;
const log = (m) => console.error(`edit_loop: ${m}`);

const kinds = [
  {
    name: "page",
    file: "cmd/examples/pellix/app/pages.cpp",
    edit: (text, i) => text.replace(/"Home — [^"]*"/, `"Home — edit ${i}"`),
  },
  {
    name: "kit",
    file: "webui/buttons.hpp",
    edit: (text, i) => text.replace(/(\n\/\/ bench edit \d+\n)?$/, `\n// bench edit ${i}\n`),
  },
  {
    name: "server",
    file: "cmd/examples/pellix/app/server_counter.cpp",
    edit: (text, i) => text.replace(/Text\("Server counter[^"]*: "\)/, `Text("Server counter ${i}: ")`),
  },
];

// Before any page script (beside the harness's trackSockets, which records each live-reload
// frame's arrival): the moment the boot script hands over each client it starts (it publishes
// the runtime, then starts it synchronously, so the next microtask sees the started client).
function recordStarts() {
  window.__starts = [];
  let runtime;
  Object.defineProperty(window, "__vornRuntime", {
    configurable: true,
    get: () => runtime,
    set: (rt) => {
      runtime = rt;
      queueMicrotask(() => window.__starts.push(Date.now()));
    },
  });
}

// The .ninja_log lines written since `offset`: [start ms, end ms, output] each.
function ninjaEntries(file, offset) {
  const text = fs.readFileSync(file, "utf8");
  const entries = text.slice(offset).split("\n").filter((l) => l && !l.startsWith("#"))
    .map((l) => l.split("\t")).map(([s, e, , out]) => ({ start: Number(s), end: Number(e), out }));
  return { entries, offset: text.length };
}

function ninjaBreakdown(entries) {
  if (!entries.length) return { ninja_ms: 0, compile_ms: 0, archive_ms: 0, link_ms: 0, compiled: 0 };
  const took = (e) => e.end - e.start;
  const compiles = entries.filter((e) => /\.(obj|o|pch)$/.test(e.out));
  const archives = entries.filter((e) => e.out.endsWith(".a"));
  const links = entries.filter((e) => e.out.endsWith(".wasm"));
  return {
    ninja_ms: Math.max(...entries.map((e) => e.end)) - Math.min(...entries.map((e) => e.start)),
    compile_ms: compiles.length ? Math.max(...compiles.map(took)) : 0,
    archive_ms: archives.reduce((n, e) => n + took(e), 0),
    link_ms: links.reduce((n, e) => n + took(e), 0),
    compiled: compiles.length,
  };
}

const median = (values) => {
  const s = values.filter((x) => Number.isFinite(x)).sort((a, b) => a - b);
  if (!s.length) return null;
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// The server's "build step <name>: done in <n> ms" lines in `text`, by step name.
function stepTimes(text) {
  const times = {};
  for (const m of text.matchAll(/build step (\w+): (?:done in|failed after) (\d+) ms/g)) {
    (times[m[1]] ||= []).push(Number(m[2]));
  }
  return times;
}

function bestOf(n, cmd, args) {
  let best = Infinity;
  for (let i = 0; i < n; i++) {
    const t = process.hrtime.bigint();
    const r = spawnSync(cmd, args, { encoding: "utf8" });
    if (r.status !== 0) throw new Error(`${cmd} ${args.join(" ")} failed:\n${r.stdout}${r.stderr}`);
    best = Math.min(best, Number(process.hrtime.bigint() - t) / 1e6);
  }
  return best;
}

let root = null;
let server = null;
let browser = null;
function cleanUp() {
  killAndRemove(server, root);
  root = null;
}
atExit(cleanUp);

async function main() {
  log("copying the tree and building its client");
  root = makeRoot("vorn-bench-edit-");
  const wasmTree = path.join(root, "build/wasm");
  server = await startPellix(copyServer(root), path.join(root, "cmd/examples/pellix"), { watch: true, wait: patience });
  browser = await launch();
  const page = await newPage(browser);
  await page.addInitScript(trackSockets);
  await page.addInitScript(recordStarts);
  await page.goto(server.url + "/");
  // A save before the live-reload socket is open would be announced to nobody.
  await page.waitForFunction(() => window.__starts.length === 1 &&
    window.__sockets.some((s) => new URL(s.url).pathname === "/livereload" && s.readyState === 1));

  const ninjaLog = path.join(wasmTree, ".ninja_log");
  let offset = fs.readFileSync(ninjaLog, "utf8").length;
  const result = { edits_per_kind: EDITS };
  for (const kind of kinds) {
    const file = path.join(root, kind.file);
    let text = fs.readFileSync(file, "utf8");
    const samples = [];
    const logFrom = server.output().length;
    for (let i = 1; i <= EDITS; i++) {
      const next = kind.edit(text, `${kind.name}-${i}`);
      if (next === text) throw new Error(`the ${kind.name} edit changes nothing in ${kind.file}`);
      text = next;
      const before = await page.evaluate(() => ({ frames: window.__frames.length, starts: window.__starts.length }));
      const savedAt = Date.now();
      saveAtomically(file, text);
      // The swap of this save's build: the first client start after the "reload" that follows
      // its "building" (a start set off by anything else, such as the reload a server replays
      // after a handover, is not this save's).
      const swapOf = (b) => {
        const frames = window.__frames.slice(b.frames);
        const building = frames.findIndex((f) => f.data.includes('"type":"building"'));
        if (building < 0) return null;
        const reload = frames.slice(building).find((f) => f.data.includes('"type":"reload"'));
        if (!reload) return null;
        const swapped = window.__starts.slice(b.starts).find((t) => t >= reload.at);
        return swapped === undefined ? null : { swapped, building: frames[building].at, reload: reload.at };
      };
      await page.waitForFunction(swapOf, before, { timeout: patience })
        .catch((e) => { throw new Error(`${e.message}\n${server.output().slice(-3000)}`); });
      const seen = await page.evaluate(swapOf, before);
      const { building, reload } = seen;
      // The build is over when "reload" arrives; its ninja lines are written by then.
      const n = ninjaEntries(ninjaLog, offset);
      offset = n.offset;
      samples.push({
        swap_ms: seen.swapped - savedAt,
        notice_ms: building - savedAt,
        build_ms: reload - building,
        client_ms: seen.swapped - reload,
        ...ninjaBreakdown(n.entries),
      });
      log(`${kind.name} ${i}: ${seen.swapped - savedAt} ms`);
      // Let the page settle (the swap's own work, any further build) before the next save.
      await page.waitForTimeout(300);
    }
    const keys = Object.keys(samples[0]);
    const steps = stepTimes(server.output().slice(logFrom));
    result[kind.name] = {
      median_ms: median(samples.map((s) => s.swap_ms)),
      worst_ms: Math.max(...samples.map((s) => s.swap_ms)),
      steps_median_ms: Object.fromEntries(keys.filter((k) => k !== "swap_ms").map((k) => [k, median(samples.map((s) => s[k]))])),
      build_steps_median_ms: Object.fromEntries(Object.entries(steps).map(([name, ts]) => [name, median(ts)])),
      build_steps_count: Object.fromEntries(Object.entries(steps).map(([name, ts]) => [name, ts.length])),
      samples_ms: samples.map((s) => s.swap_ms),
    };
  }

  await browser.close();
  await server.stop();
  server = null;
  // The build tool's own start on a tree with nothing to do: what every build pays before work.
  result.tool_start = {
    cmake_build_noop_ms: bestOf(5, "cmake", ["--build", wasmTree, "--target", "pellix_client"]),
    ninja_noop_ms: bestOf(5, "ninja", ["-C", wasmTree, "pellix_client"]),
  };
  const wasm = path.join(root, "cmd/examples/pellix/wwwroot/app.wasm");
  result.dev_app_wasm_bytes = fs.statSync(wasm).size;
  console.log(JSON.stringify(result));
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
}).finally(async () => {
  await browser?.close().catch(() => {});
  cleanUp();
});
