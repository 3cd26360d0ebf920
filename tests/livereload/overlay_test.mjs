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
      // Elements the overlay made to mark or colour parts of the text, and any the text's own
      // markup would have made had it been parsed.
      tags: [...new Set([...el.querySelectorAll("*")].map((e) => e.tagName))].sort(),
      parsed: el.querySelectorAll("b, script").length,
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
  assert.equal(o.parsed, 0, "no element was parsed out of the text");
  assert.deepEqual(o.tags.filter((t) => t !== "SPAN"), ["DIV", "PRE"]);
  assert.equal(o.isLastOfBody, true);
  assert.equal(o.position, "fixed");
  assert.equal(o.zIndex, "2147483647");
  assert.equal(o.headingColor, "rgb(248, 113, 113)");
  assert.equal(o.whiteSpace, "pre-wrap");
});

// The overlay's <pre>: its visible text (escape sequences are never visible), the element that
// holds a given piece of text, and how far below the top of the output a text starts.
const shownOutput = (page) => page.evaluate(() => {
  const pre = document.querySelector("#__orvik_error pre");
  return { text: pre.textContent, visible: pre.innerText };
});
const styleOf = (page, text) => page.evaluate((t) => {
  const pre = document.querySelector("#__orvik_error pre");
  const walk = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
  for (let n = walk.nextNode(); n; n = walk.nextNode()) {
    if (!n.nodeValue.includes(t)) continue;
    const cs = getComputedStyle(n.parentElement);
    return { color: cs.color, weight: cs.fontWeight, opacity: cs.opacity };
  }
  return null;
}, text);
const linesBelowTop = (page, text) => page.evaluate((t) => {
  const pre = document.querySelector("#__orvik_error pre");
  const walk = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
  for (let n = walk.nextNode(); n; n = walk.nextNode()) {
    const i = n.nodeValue.indexOf(t);
    if (i < 0) continue;
    const r = document.createRange();
    r.setStart(n, i);
    r.setEnd(n, i + 1);
    const lineHeight = parseFloat(getComputedStyle(pre).lineHeight);
    return Math.round((r.getBoundingClientRect().top - pre.getBoundingClientRect().top) / lineHeight);
  }
  return null;
}, text);

const ESC = "\u001b";
// What the stylesheet tool prints for `@apply no-such-utility;`, colours and all (it colours its
// error box whatever the settings), with a few escape sequences it does not use around it.
const stylesheetFailure = [
  `${ESC}[3m${ESC}[1m${ESC}[34m\u2248${ESC}[39m${ESC}[22m${ESC}[23m tailwindcss ${ESC}[34mv4.3.5${ESC}[39m`,
  "",
  `${ESC}[31mError:${ESC}[39m`,
  `${ESC}[2m\u250c${ESC}[22m`,
  `${ESC}[2m\u2502${ESC}[22m Error: Cannot apply unknown utility class \`no-such-utility\``,
  `${ESC}[2m\u2514${ESC}[22m`,
  `${ESC}[38;5;208morange${ESC}[0m ${ESC}[38;2;1;2;3mrgb${ESC}[0m ${ESC}[Kerased${ESC}[7;99m line ${ESC}]8;;https://example.org${ESC}\\link${ESC}]8;;${ESC}\\ end`,
  "",
].join("\n");
const stripped = stylesheetFailure.replace(/\u001b\[[0-9;]*[A-Za-z]|\u001b\][^\u001b]*\u001b\\/g, "");

step("colour escapes in the output show as colour; the message keeps its bytes", async ({ page, port }) => {
  await broadcast(port, errorMsg(stylesheetFailure));
  await waitFor("the stylesheet failure", async () => (await overlay(page))?.parts[1]?.[1].includes("no-such-utility"));
  assert.equal(await page.evaluate(() => JSON.parse(window.__frames[window.__frames.length - 1]).msg), stylesheetFailure,
    "the page received the tool's bytes");
  const shown = await shownOutput(page);
  assert.ok(!shown.visible.includes("\u001b") && !shown.text.includes("\u001b"), "no escape character is shown");
  assert.equal(shown.text, stripped, "every visible character of the output, and nothing of the sequences");
  assert.equal((await styleOf(page, "Error:")).color, "rgb(248, 113, 113)", "the error line is red");
  assert.equal((await styleOf(page, " tailwindcss ")).color, "rgb(228, 228, 231)", "a colour ends where the tool ends it");
  assert.equal((await styleOf(page, "v4.3.5")).color, "rgb(96, 165, 250)");
  assert.equal((await styleOf(page, "\u250c")).opacity, "0.6", "dim");
  assert.equal((await styleOf(page, "orange")).color, "rgb(255, 135, 0)", "256 colours");
  assert.equal((await styleOf(page, "rgb")).color, "rgb(1, 2, 3)", "24-bit colour");
  assert.equal((await styleOf(page, " line ")).color, "rgb(228, 228, 231)", "codes it does not know are dropped");
});

// A failed compile as the client step reports it: ninja's progress line, the 2 KB command line,
// then clang's diagnostics.
const commandLine = `/usr/bin/clang++-14 --target=wasm32-wasi ${"-isystem /usr/lib/llvm-14/include/wasm32-wasi/c++/v1 ".repeat(40)}-c /home/dev/vorn/cmd/examples/pellix/app/pages.cpp`;
const compileFailure = [
  "[1/2] Building CXX object cmd/examples/pellix/app/CMakeFiles/pellix_app.dir/pages.cpp.obj",
  "FAILED: cmd/examples/pellix/app/CMakeFiles/pellix_app.dir/pages.cpp.obj ",
  commandLine,
  "app/pages.cpp:98:18: error: expected expression",
  "int brokenHere = ;",
  "                 ^",
  "app/pages.cpp:12:7: warning: unused variable 'x' [-Wunused-variable]",
  "1 warning and 1 error generated.",
  "ninja: build stopped: subcommand failed.",
].join("\n");

step("a failed compile shows its first error at once: command lines folded, errors and warnings marked", async ({ page, port }) => {
  assert.ok(commandLine.length > 2000);
  await broadcast(port, errorMsg(compileFailure));
  await waitForOverlayText(page, compileFailure);
  assert.ok(await linesBelowTop(page, "app/pages.cpp:98:18: error:") <= 3, "the first error is on the fourth line of the output");
  assert.ok(await linesBelowTop(page, "ninja: build stopped") <= 8);
  const error = await styleOf(page, "error: expected expression");
  assert.deepEqual([error.color, error.weight], ["rgb(248, 113, 113)", "700"], "the error line is marked");
  assert.equal((await styleOf(page, "warning: unused variable")).color, "rgb(251, 191, 36)", "the warning line is marked");
  // The command line is all there, one click away.
  await page.locator("#__orvik_error pre [title]").first().click();
  assert.ok(await linesBelowTop(page, "app/pages.cpp:98:18: error:") > 10, "unfolded, the command takes its room");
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

step("two reloads close together start their clients in the order they were told", async ({ page, port }) => {
  await open(page, port, "/twoswaps");
  await broadcast(port, JSON.stringify({ type: "reload" }));
  await broadcast(port, JSON.stringify({ type: "reload" }));
  await waitFor("both swaps to finish", () => page.evaluate(() => window.__log.filter((l) => l.startsWith("start")).length >= 2));
  await sleep(400); // the first one's slow prepare is over by now, whatever the order
  // The later build's client (fetched after it was told) is the one left running.
  assert.deepEqual(await page.evaluate(() => window.__log.filter((l) => l.startsWith("start"))), ["start 1", "start 2"]);
});

step("a failed prepare falls back to a page reload", async ({ page, port, logs }) => {
  await open(page, port, "/failswap");
  await reloadsOn(page, () => broadcast(port, JSON.stringify({ type: "reload" })));
  assert.ok(logs.some((l) => l.type === "error" && l.text.includes("no new client")));
});

// After a good build with warnings: a notice in a corner, the page still usable under it.
const warningsMsg = (count, text) => JSON.stringify({ type: "warnings", count, msg: text });
const notice = (page) => page.evaluate(() => {
  const el = document.getElementById("__orvik_warnings");
  if (!el) return null;
  const r = el.getBoundingClientRect();
  const hit = document.elementFromPoint(innerWidth / 2, innerHeight / 2);
  return {
    heading: el.firstElementChild.textContent,
    text: el.querySelector("pre").textContent,
    fixed: getComputedStyle(el).position === "fixed",
    small: r.width < innerWidth * 0.8 && r.height < innerHeight * 0.6,
    pageReachable: !el.contains(hit),
    overlay: !!document.getElementById("__orvik_error"),
  };
});

step("warnings of a good build show in a small notice that can be dismissed", async ({ page, port }) => {
  await open(page, port, "/");
  const diagnostics = "app/pages.cpp:12:7: warning: unused variable 'x' [-Wunused-variable]\n  int x = 1;\n      ^";
  await broadcast(port, warningsMsg(1, diagnostics));
  await waitFor("the notice", async () => (await notice(page)) !== null);
  assert.deepEqual(await notice(page), { heading: "\u26a0  1 compiler warning", text: diagnostics, fixed: true, small: true,
    pageReachable: true, overlay: false });
  assert.equal((await page.evaluate(() => getComputedStyle(
    [...document.querySelectorAll("#__orvik_warnings pre span")].find((s) => s.textContent.includes("warning:"))).color)),
  "rgb(251, 191, 36)", "the warning line is marked");
  await page.click("#__orvik_warnings button");
  assert.equal(await notice(page), null, "dismissed");

  // The next build's notice replaces it; a failed build's overlay takes its place; the next
  // good build takes it away when it arrives (its own warnings, if any, follow its reload).
  await broadcast(port, warningsMsg(1, diagnostics));
  await broadcast(port, warningsMsg(2, `${diagnostics}\n${diagnostics}`));
  await waitFor("the second notice", async () => (await notice(page))?.heading === "\u26a0  2 compiler warnings");
  assert.equal(await page.evaluate(() => document.querySelectorAll("#__orvik_warnings").length), 1);
  await broadcast(port, errorMsg("broken"));
  await waitForOverlayText(page, "broken");
  assert.equal(await notice(page), null, "a failed build shows the overlay alone");

  await open(page, port, "/swap");
  await broadcast(port, warningsMsg(1, diagnostics));
  await waitFor("the notice on the swapping page", async () => (await notice(page)) !== null);
  await broadcast(port, JSON.stringify({ type: "reload" }));
  await waitFor("the swap to finish", () => page.evaluate(() => window.__log.length >= 4));
  assert.equal(await notice(page), null, "the next good build's reload took it away");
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
    // Every frame a page's live-reload socket receives, as received.
    await ctx.page.addInitScript(() => {
      const Native = window.WebSocket;
      window.__frames = [];
      window.WebSocket = function (url) {
        const ws = new Native(url);
        ws.addEventListener("message", (e) => window.__frames.push(String(e.data)));
        return ws;
      };
      window.WebSocket.prototype = Native.prototype;
    });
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
