#!/usr/bin/env node
// The server half of the edit loop as a developer feels it, for bench/run: ONE JSON line on
// standard output (progress and each save's steps go to standard error).
//
//   node bench/client/server_loop.mjs [edits per kind, default 10]
//
// The copy's own pellix (tests/hotswap's tree_copy.mjs: the repository is never written) runs
// in watch mode with headless Chromium. Three kinds of save, each the given number of times:
//   heading    the home heading in app/pages.cpp, with "/" open: the time until the open page
//              runs the swapped client showing it ("swap"), and until a fresh "GET /" (polled
//              from here) serves it ("served")
//   stylesheet a rule appended to css/app.css (the client's part alone: the server program does
//              not change), with "/" open: the time until the page shows it (no handover)
//   component  the server counter's label in app/server_counter.cpp (the server's code alone),
//              with "/server" open and never clicked: the time until the open page shows it
//   page       a new page file app/bench_page_<n>.cpp: the time until "GET /bench-<n>" serves it
//              (the example's navigation bar is written by hand, so no link to wait for)
// Each save's steps, from the moment of the save: the "building" frame at the page, the client
// and server build steps (as the server logs them, by the arrival of the log line here), the
// handover line, the new program's "serving" line. Medians per kind and per step.
import fs from "node:fs";
import path from "node:path";

import { atExit, clientStarted, killAndRemove, launch, newPage, startPellix, trackSockets } from "../../tests/browser/harness.mjs";
import { copyServer, makeRoot, saveAtomically } from "../../tests/hotswap/tree_copy.mjs";

const EDITS = Number(process.argv[2] || 10);
const patience = 5 * 60 * 1000;
const log = (m) => console.error(`server_loop: ${m}`);

const median = (values) => {
  const s = values.filter((x) => Number.isFinite(x)).sort((a, b) => a - b);
  if (!s.length) return null;
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

let root = null;
let server = null;
let browser = null;
function cleanUp() {
  killAndRemove(server, root);
  root = null;
}
atExit(cleanUp);

// The arrival time of each log line of the server, so a step's end is known to the millisecond
// (the log's own stamps have seconds).
function stampLines(child) {
  const lines = [];
  let partial = "";
  const take = (d) => {
    const at = Date.now();
    const parts = (partial + d).split("\n");
    partial = parts.pop();
    for (const text of parts) lines.push({ at, text });
  };
  child.stderr.on("data", take);
  child.stdout.on("data", take);
  return lines;
}

// The first line after index `from` that matches `re`, or null.
const lineAfter = (lines, from, re) => lines.slice(from).find((l) => re.test(l.text)) || null;

async function fetchText(url) {
  try {
    const r = await fetch(url);
    return await r.text();
  } catch (e) {
    return "";
  }
}

async function until(what, cond, deadline = Date.now() + patience) {
  for (;;) {
    if (await cond()) return Date.now();
    if (Date.now() > deadline) throw new Error(`${what}: not within the patience\n${server.output().slice(-3000)}`);
    await new Promise((r) => setTimeout(r, 5));
  }
}

// Waits until the server has logged nothing for a second: an earlier save's build or handover
// is over.
async function quiet(lines) {
  for (let n = lines.length, since = Date.now(); Date.now() - since < 1000;) {
    await new Promise((r) => setTimeout(r, 50));
    if (lines.length !== n) {
      n = lines.length;
      since = Date.now();
    }
  }
}

function steps(lines, from, savedAt, pageFrames) {
  const rel = (l) => (l ? l.at - savedAt : null);
  const building = pageFrames.find((f) => f.data.includes('"type":"building"'));
  return {
    notice_ms: building ? building.at - savedAt : null,
    client_step_ms: rel(lineAfter(lines, from, /build step client: /)),
    server_step_ms: rel(lineAfter(lines, from, /build step server: /)),
    rebuild_ok_ms: rel(lineAfter(lines, from, /rebuild ok/)),
    handover_ms: rel(lineAfter(lines, from, /server program changed/)),
    new_server_ms: rel(lineAfter(lines, from, /serving "/)),
  };
}

function summary(samples) {
  const keys = Object.keys(samples[0]);
  return Object.fromEntries(keys.map((k) => [k, median(samples.map((s) => s[k]))]));
}

async function main() {
  log("copying the tree and building it");
  root = makeRoot("vorn-bench-server-");
  server = await startPellix(copyServer(root), path.join(root, "cmd/examples/pellix"), { watch: true, wait: patience });
  const lines = stampLines(server.child);
  browser = await launch();
  const page = await newPage(browser);
  await page.addInitScript(trackSockets);
  const open = async (p) => {
    await page.goto(server.url + p);
    await clientStarted(page);
    await page.waitForFunction(() => window.__sockets.some((s) => new URL(s.url).pathname === "/livereload" && s.readyState === 1));
  };
  // Records the first moment each awaited text is in the page.
  const watchTexts = () => page.evaluate(() => {
    window.__seen = {};
    window.__awaited = [];
    new MutationObserver(() => {
      const text = document.body.textContent;
      for (const t of window.__awaited) if (!(t in window.__seen) && text.includes(t)) window.__seen[t] = Date.now();
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
  const result = { edits_per_kind: EDITS };

  // heading
  {
    await open("/");
    await watchTexts();
    const file = path.join(root, "cmd/examples/pellix/app/pages.cpp");
    let text = fs.readFileSync(file, "utf8");
    const samples = [];
    for (let i = 1; i <= EDITS; i++) {
      await quiet(lines);
      const heading = `Home — served ${i}`;
      text = text.replace(/"Home — [^"]*"/, `"${heading}"`);
      await page.evaluate((t) => window.__awaited.push(t), heading);
      const from = lines.length;
      const frames = await page.evaluate(() => window.__frames.length);
      const savedAt = Date.now();
      saveAtomically(file, text);
      const served = await until("GET / serves the heading", async () => (await fetchText(server.url + "/")).includes(heading));
      await page.waitForFunction((t) => t in window.__seen, heading, { timeout: patience });
      const swapped = await page.evaluate((t) => window.__seen[t], heading);
      const pageFrames = await page.evaluate((n) => window.__frames.slice(n), frames);
      const s = { served_ms: served - savedAt, swap_ms: swapped - savedAt, ...steps(lines, from, savedAt, pageFrames) };
      samples.push(s);
      log(`heading ${i}: ${JSON.stringify(s)}`);
    }
    result.heading = { median_ms: median(samples.map((s) => s.served_ms)), steps_median_ms: summary(samples),
      served_ms: samples.map((s) => s.served_ms), swap_ms: samples.map((s) => s.swap_ms) };
  }

  // stylesheet
  {
    await open("/");
    await page.evaluate(() => {
      window.__styled = {};
      const look = () => {
        const v = getComputedStyle(document.body).getPropertyValue("--bench-style").trim();
        if (v && !(v in window.__styled)) window.__styled[v] = Date.now();
      };
      new MutationObserver(look).observe(document, { subtree: true, childList: true, attributes: true });
      document.addEventListener("load", look, true);
    });
    const file = path.join(root, "cmd/examples/pellix/css/app.css");
    const original = fs.readFileSync(file, "utf8");
    const samples = [];
    for (let i = 1; i <= EDITS; i++) {
      await quiet(lines);
      const from = lines.length;
      const frames = await page.evaluate(() => window.__frames.length);
      const savedAt = Date.now();
      saveAtomically(file, `${original}\nbody { --bench-style: s${i}; }\n`);
      await page.waitForFunction((v) => v in window.__styled, `s${i}`, { timeout: patience, polling: 10 })
        .catch((e) => { throw new Error(`${e.message}\n${server.output().slice(-3000)}`); });
      const seen = await page.evaluate((v) => window.__styled[v], `s${i}`);
      const pageFrames = await page.evaluate((n) => window.__frames.slice(n), frames);
      const s = { seen_ms: seen - savedAt, ...steps(lines, from, savedAt, pageFrames) };
      samples.push(s);
      log(`stylesheet ${i}: ${JSON.stringify(s)}`);
    }
    saveAtomically(file, original);
    result.stylesheet = { median_ms: median(samples.map((s) => s.seen_ms)), steps_median_ms: summary(samples),
      seen_ms: samples.map((s) => s.seen_ms) };
  }

  // component
  {
    await open("/server");
    await watchTexts();
    const file = path.join(root, "cmd/examples/pellix/app/server_counter.cpp");
    let text = fs.readFileSync(file, "utf8");
    const samples = [];
    for (let i = 1; i <= EDITS; i++) {
      await quiet(lines);
      const label = `Server counter ${i}:`;
      text = text.replace(/Text\("Server counter[^"]*"\)/, `Text("${label} ")`);
      await page.evaluate((t) => window.__awaited.push(t), label);
      const from = lines.length;
      const frames = await page.evaluate(() => window.__frames.length);
      const savedAt = Date.now();
      saveAtomically(file, text);
      await page.waitForFunction((t) => t in window.__seen, label, { timeout: patience })
        .catch((e) => { throw new Error(`${e.message}\n${server.output().slice(-3000)}`); });
      const seen = await page.evaluate((t) => window.__seen[t], label);
      const pageFrames = await page.evaluate((n) => window.__frames.slice(n), frames);
      const s = { seen_ms: seen - savedAt, ...steps(lines, from, savedAt, pageFrames) };
      samples.push(s);
      log(`component ${i}: ${JSON.stringify(s)}`);
    }
    result.component = { median_ms: median(samples.map((s) => s.seen_ms)), steps_median_ms: summary(samples),
      seen_ms: samples.map((s) => s.seen_ms) };
  }

  // page
  {
    const samples = [];
    for (let i = 1; i <= EDITS; i++) {
      await quiet(lines);
      const route = `/bench-${i}`;
      const words = `Bench page ${i}`;
      const from = lines.length;
      const savedAt = Date.now();
      saveAtomically(path.join(root, `cmd/examples/pellix/app/bench_page_${i}.cpp`), `#include "cmd/examples/pellix/app/deps.hpp"
#include "vdom/tags.hpp"

namespace app {

using namespace vorn::vdom;

// vorn:page path=${route} layout=app order=${20 + i} static
PageRender BenchPage${i}(Deps d) {
  return []() -> Node { return Div(H2(Text("${words}"))); };
}

}  // namespace app
`);
      const served = await until("the new page is served", async () => (await fetchText(server.url + route)).includes(words));
      const s = { served_ms: served - savedAt, ...steps(lines, from, savedAt, []) };
      delete s.notice_ms;
      samples.push(s);
      log(`page ${i}: ${JSON.stringify(s)}`);
    }
    result.page = { median_ms: median(samples.map((s) => s.served_ms)), steps_median_ms: summary(samples),
      served_ms: samples.map((s) => s.served_ms) };
  }

  await browser.close();
  await server.stop();
  server = null;
  console.log(JSON.stringify(result));
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
}).finally(async () => {
  await browser?.close().catch(() => {});
  cleanUp();
});
