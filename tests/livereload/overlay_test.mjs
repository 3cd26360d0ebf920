// Browser test of the live-reload script: a real Chromium loads pages from the test server
// (the real hub and script), and the test pushes messages through the server's control routes.
//
//   node overlay_test.mjs PATH/TO/livereload_test_server
//
// Every wait is for a condition, with a generous limit; nothing here measures time.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { createInterface } from "node:readline";
import { chromium } from "playwright-core";

const serverBin = process.argv[2];
if (!serverBin) {
  console.error("usage: node overlay_test.mjs SERVER");
  process.exit(2);
}

const WAIT_MS = 60_000;
const HEADING = "\u26a0  orvik \u2014 build failed";

function findOnPath(name) {
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    if (!dir) continue;
    const p = path.join(dir, name);
    try {
      fs.accessSync(p, fs.constants.X_OK);
      return p;
    } catch {}
  }
  return null;
}

function sleep(ms) {
  return new Promise((r) => setTimeout(r, ms));
}

async function waitFor(what, cond) {
  const deadline = Date.now() + WAIT_MS;
  for (;;) {
    if (await cond()) return;
    if (Date.now() > deadline) throw new Error("gave up waiting for " + what);
    await sleep(25);
  }
}

// Starts the test server; resolves once it listens. `port` 0 picks a free one.
function startOnce(port, storedError) {
  const args = ["127.0.0.1:" + port];
  if (storedError !== undefined) args.push(storedError);
  const proc = spawn(serverBin, args, { stdio: ["pipe", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    const lines = createInterface({ input: proc.stdout });
    lines.on("line", (line) => {
      const m = /^listening (\d+)$/.exec(line);
      if (m) resolve({ proc, port: Number(m[1]) });
    });
    proc.on("exit", (code) => reject(new Error("server exited with " + code)));
  });
}

// A restarted server wants the same port back, which the old one's closed connections may hold
// for a while.
async function startServer(port, storedError) {
  const deadline = Date.now() + WAIT_MS;
  for (;;) {
    try {
      return await startOnce(port, storedError);
    } catch (err) {
      if (port === 0 || Date.now() > deadline) throw err;
      await sleep(200);
    }
  }
}

function stopServer(server, signal) {
  return new Promise((resolve) => {
    if (server.proc.exitCode !== null || server.proc.signalCode !== null) return resolve();
    server.proc.once("exit", () => resolve());
    if (signal) server.proc.kill(signal);
    else server.proc.stdin.end();
  });
}

async function control(port, route, body) {
  const res = await fetch(`http://127.0.0.1:${port}${route}`, {
    method: body === undefined ? "GET" : "POST",
    body,
  });
  assert.equal(res.status, 200, route);
  return res.text();
}

const broadcast = (port, msg) => control(port, "/broadcast", msg);
const errorMsg = (text) => JSON.stringify({ type: "error", msg: text });

// Loads `route` and waits until its live-reload socket is in the hub.
async function open(page, port, route) {
  const before = Number(await control(port, "/upgrades"));
  await page.goto(`http://127.0.0.1:${port}${route}`);
  await waitFor("the page to connect", async () => Number(await control(port, "/upgrades")) > before);
}

const overlay = (page) =>
  page.evaluate(() => {
    const all = document.querySelectorAll("#__orvik_error");
    const el = all[0];
    if (!el) return null;
    const cs = getComputedStyle(el);
    return {
      count: all.length,
      isLastOfBody: document.body.lastElementChild === el,
      parts: [...el.children].map((c) => [c.tagName, c.textContent]),
      markup: el.querySelectorAll("*").length,
      position: cs.position,
      zIndex: cs.zIndex,
      headingColor: el.children[0] && getComputedStyle(el.children[0]).color,
      whiteSpace: el.children[1] && getComputedStyle(el.children[1]).whiteSpace,
    };
  });

async function waitForOverlayText(page, text) {
  await waitFor(`overlay text ${JSON.stringify(text)}`, async () => {
    const o = await overlay(page);
    return o !== null && o.parts.length === 2 && o.parts[1][1] === text;
  });
}

async function reloadsOn(page, action) {
  await page.evaluate(() => (window.__marker = "before"));
  const loaded = page.waitForEvent("load", { timeout: WAIT_MS });
  await action();
  await loaded;
  assert.equal(await page.evaluate(() => window.__marker), undefined, "the page reloaded");
}

const steps = [];
const step = (name, fn) => steps.push({ name, fn });

step("an error message shows the overlay as plain text", async ({ page, port }) => {
  await open(page, port, "/");
  const output = 'app/pages.cpp:12:5: error: use of undeclared identifier "x"\n\t<b>bold</b> & <script>boom()</script>';
  await broadcast(port, errorMsg(output));
  await waitForOverlayText(page, output);
  const o = await overlay(page);
  assert.deepEqual(o.parts, [
    ["DIV", HEADING],
    ["PRE", output],
  ]);
  assert.equal(o.markup, 2, "no element was parsed out of the text");
  assert.equal(o.isLastOfBody, true);
  assert.equal(o.position, "fixed");
  assert.equal(o.zIndex, "2147483647");
  assert.equal(o.headingColor, "rgb(248, 113, 113)");
  assert.equal(o.whiteSpace, "pre-wrap");
});

step("an empty message shows the placeholder; a second error replaces the first", async ({ page, port }) => {
  await broadcast(port, errorMsg(""));
  await waitForOverlayText(page, "(no compiler output)");
  await broadcast(port, JSON.stringify({ type: "error" }));  // no msg at all
  await broadcast(port, errorMsg("second failure"));
  await waitForOverlayText(page, "second failure");
  assert.equal((await overlay(page)).count, 1);
});

step("building logs, and messages it does not know are ignored", async ({ page, port, logs }) => {
  await broadcast(port, JSON.stringify({ type: "building" }));
  await waitFor("the rebuilding log line", () =>
    logs.some((l) => l.type === "log" && l.text === "[hot reload] rebuilding\u2026"),
  );
  for (const junk of ["not json", "null", "42", '"reload"', JSON.stringify({ type: "nope" })]) {
    await broadcast(port, junk);
  }
  await broadcast(port, errorMsg("still listening"));
  await waitForOverlayText(page, "still listening");
});

step("the overlay API is published and hide removes it", async ({ page }) => {
  const r = await page.evaluate(() => {
    const api = window.__orvikErrorOverlay;
    const keys = Object.keys(api).sort().join(",");
    api.hide();
    const gone = document.getElementById("__orvik_error") === null;
    api.show("from the api");
    const text = document.querySelector("#__orvik_error pre").textContent;
    api.hide();
    api.hide();  // a second hide is harmless
    return { keys, gone, text, after: document.getElementById("__orvik_error") };
  });
  assert.deepEqual(r, { keys: "hide,show", gone: true, text: "from the api", after: null });
});

step("a client fault takes the same overlay, as text, with a reload button; a build error replaces it", async ({ page, port }) => {
  await open(page, port, "/");
  const fault = "RuntimeError: unreachable\n    at app::f() <b>x</b>";
  const shown = await page.evaluate((text) => {
    window.__orvikShowFault(text);
    return [...document.querySelectorAll("#__orvik_error")].map((el) => ({
      parts: [...el.children].map((c) => [c.tagName, c.textContent]),
      markup: el.querySelectorAll("*").length,
    }));
  }, fault);
  assert.deepEqual(shown, [{
    parts: [["DIV", "\u26a0  orvik \u2014 client stopped"], ["BUTTON", "Reload page"], ["PRE", fault]],
    markup: 3,
  }]);
  await reloadsOn(page, () => page.click("#__orvik_error button"));

  await open(page, port, "/");
  await page.evaluate(() => window.__orvikShowFault(""));
  assert.equal((await overlay(page)).parts[2][1], "(no details)");
  await broadcast(port, errorMsg("a later build error"));
  await waitForOverlayText(page, "a later build error");
  assert.equal((await overlay(page)).parts[0][1], HEADING);
});

step("reload without a client reloads the whole page", async ({ page, port }) => {
  await reloadsOn(page, () => broadcast(port, JSON.stringify({ type: "reload" })));
});

step("reload with a client hot-swaps it in place", async ({ page, port, logs }) => {
  await open(page, port, "/swap");
  await broadcast(port, errorMsg("broken"));
  await waitForOverlayText(page, "broken");
  await page.evaluate(() => (window.__marker = "kept"));
  await broadcast(port, JSON.stringify({ type: "reload" }));
  await waitFor("the swap to finish", () => page.evaluate(() => window.__log.length >= 4));
  assert.deepEqual(await page.evaluate(() => window.__log), [
    "prepare",
    "prepared",
    "dispose",
    "start overlay=false", // the overlay went before the new client started
  ]);
  assert.equal(await page.evaluate(() => window.__marker), "kept", "no page reload");
  assert.equal(await overlay(page), null);
  assert.ok(logs.some((l) => l.type === "error" && l.text.includes("dispose failed")));
});

step("a failed prepare falls back to a page reload", async ({ page, port, logs }) => {
  await open(page, port, "/failswap");
  await reloadsOn(page, () => broadcast(port, JSON.stringify({ type: "reload" })));
  assert.ok(logs.some((l) => l.type === "error" && l.text.includes("no new client")));
});

step("after a server restart the page reconnects and gets the stored error first", async (ctx) => {
  const { page } = ctx;
  await open(page, ctx.port, "/");
  await page.evaluate(() => (window.__marker = "kept"));
  await stopServer(ctx.server, "SIGKILL");
  ctx.server = await startServer(ctx.port, "stored: boom <here>");
  await waitForOverlayText(page, "stored: boom <here>");
  assert.equal(await page.evaluate(() => window.__marker), "kept", "no page reload");
});

async function main() {
  const executablePath = findOnPath("chromium");
  assert.ok(executablePath, "chromium on PATH");
  const isRoot = typeof process.getuid === "function" && process.getuid() === 0;
  const browser = await chromium.launch({
    executablePath,
    headless: true,
    chromiumSandbox: !isRoot, // the sandbox cannot run as root
    args: [
      "--headless",
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  const ctx = { server: await startServer(0), logs: [], pageErrors: [] };
  ctx.port = ctx.server.port;
  let failed = 0;
  try {
    ctx.page = await browser.newPage();
    ctx.page.on("console", (m) => ctx.logs.push({ type: m.type(), text: m.text() }));
    ctx.page.on("pageerror", (e) => ctx.pageErrors.push(String(e)));
    for (const s of steps) {
      try {
        await s.fn(ctx);
        console.log("ok   " + s.name);
      } catch (err) {
        failed++;
        console.log("FAIL " + s.name + "\n     " + (err && err.stack ? err.stack : err));
      }
    }
    if (ctx.pageErrors.length) {
      failed++;
      console.log("FAIL uncaught errors in the page:\n     " + ctx.pageErrors.join("\n     "));
    }
  } finally {
    await browser.close();
    await stopServer(ctx.server);
  }
  console.log(failed ? `${failed} failed` : `all ${steps.length} passed`);
  process.exit(failed ? 1 : 0);
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
