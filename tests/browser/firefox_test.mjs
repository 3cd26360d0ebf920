// The main browser paths in a second engine: Debian's Firefox ESR, driven by puppeteer-core over
// WebDriver BiDi. A small, fast set beside the Chromium suites: the six pellix pages take over
// and their controls work (real server, -watch=false), and, on a page of the runtime's test
// client with the real live-reload script and hub, a hot swap keeps the client's state and the
// overlay shows a build error and a client fault with its message.
//
//   node tests/browser/firefox_test.mjs <pellix> <livereload_test_server> <runtime_test_client.wasm>
//
// Prints each page's take-over time (navigation start to the client running), for the record;
// nothing asserts on it.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import path from "node:path";
import { createInterface } from "node:readline";
import { after, before, describe, test } from "node:test";

import { atExit, launchFirefox, newPage, ourErrors, patience, repoRoot, serveExample, serveStatic,
  settled, stopServedExample, tempDir, until } from "./harness.mjs";

const pellix = path.resolve(process.argv[2] || path.join(repoRoot, "build/default/bin/pellix"));
const reloadServer = path.resolve(process.argv[3] || path.join(repoRoot, "build/default/tests/livereload/livereload_test_server"));
const clientWasm = path.resolve(process.argv[4] || path.join(repoRoot, "build/wasm/bin/runtime_test_client.wasm"));

// Before any page script: when the boot script publishes the runtime (just before it starts the
// client, which takes the page over synchronously), note the time just after that start.
function recordTakeOver() {
  let rt;
  Object.defineProperty(window, "__vornRuntime", {
    configurable: true,
    get: () => rt,
    set: (v) => {
      rt = v;
      if (window.__tookOverAt === undefined) queueMicrotask(() => { window.__tookOverAt = performance.now(); });
    },
  });
}

const started = (page) => page.waitForFunction(() => window.__vornRuntime && window.__vornRuntime.exports);
// The first element matching css whose trimmed text is exactly text.
const byText = (page, css, text) => page.evaluateHandle((css, text) =>
  [...document.querySelectorAll(css)].find((e) => e.textContent.trim() === text), css, text);
const textOf = (page, css) => page.$eval(css, (e) => e.textContent);
const focusText = (page) => page.evaluate(() => document.activeElement.textContent.trim());

describe("Firefox: the pellix pages", () => {
  let served, browser, server;
  before(async () => {
    served = await serveExample(pellix, "vorn-firefox-", { firefox: true });
    ({ browser, server } = served);
  });
  after(() => stopServedExample(served));

  async function open(p) {
    const page = await newPage(browser);
    await page.setViewport({ width: 1280, height: 900 });
    await page.evaluateOnNewDocument(recordTakeOver);
    // The first child of #app as the server sent it, to see that the client kept it.
    await page.evaluateOnNewDocument(() => document.addEventListener("DOMContentLoaded", () => {
      window.__serverFirst = document.getElementById("app").firstChild;
    }));
    await page.goto(server.url + p);
    await started(page);
    return page;
  }

  const pages = [
    { path: "/", heading: "Home — component composition", static: true, controls: async (page) => {
      const plus = await page.evaluateHandle(() => [...document.querySelectorAll(".counter")][0].querySelectorAll("button")[1]);
      await plus.click();
      await plus.click();
      await page.waitForFunction(() => document.querySelector(".counter .badge").textContent === "2");
      await (await page.$("[role=switch]")).click();
      await page.waitForFunction(() => document.querySelector("[role=switch]").getAttribute("aria-checked") === "true");
    } },
    { path: "/about", heading: "About", static: true },
    { path: "/chart", heading: "Charts — ", static: true, controls: async (page) => {
      const before = await page.evaluate(() => document.querySelectorAll("main svg")[1].outerHTML);
      await (await byText(page, "button", "Shuffle data")).click();
      await page.waitForFunction((b) => document.querySelectorAll("main svg")[1].outerHTML !== b, {}, before);
    } },
    { path: "/data", heading: "Data fetching", controls: async (page) => {
      // The quotes arrive as gob from the server; the outside service is unreachable.
      await page.waitForFunction(() => [...document.querySelectorAll("main p")].some((q) => q.textContent.startsWith("“")));
      await page.waitForFunction(() => document.body.textContent.includes("Fetch failed"));
    } },
    { path: "/kit", heading: "UI Kit", controls: async (page) => {
      await (await byText(page, "button", "Details")).click();
      await page.waitForFunction(() => document.body.textContent.includes("The details panel."));
      const toggle = await page.$("[role=switch]");
      await toggle.click();
      await page.waitForFunction(() => document.querySelector("[role=switch]").getAttribute("aria-checked") === "false");
      await (await page.$("main input")).click();
      await page.keyboard.type("Ada");
      await page.waitForFunction(() => document.body.textContent.includes('Live: name="Ada"'));
      // The menu by keyboard: first item focused, arrows, Escape back to the trigger.
      await (await byText(page, "button", "Menu ▾")).focus();
      await page.keyboard.press("Enter");
      await page.waitForSelector("[role=menu]");
      await settled(page);
      assert.equal(await focusText(page), "Profile");
      await page.keyboard.press("ArrowDown");
      assert.equal(await focusText(page), "Settings");
      await page.keyboard.press("Escape");
      await page.waitForFunction(() => !document.querySelector("[role=menu]"));
      await settled(page);
      assert.equal(await focusText(page), "Menu ▾");
      // The modal: focus in, Tab stays inside, Escape closes it and focus returns.
      await (await byText(page, "button", "Open modal")).focus();
      await page.keyboard.press("Enter");
      await page.waitForSelector("dialog");
      await settled(page);
      await page.keyboard.press("Tab");
      assert.ok(await page.evaluate(() => !!document.activeElement.closest("dialog")), "focus is inside the modal");
      await page.keyboard.press("Escape");
      await page.waitForFunction(() => !document.querySelector("dialog"));
      await settled(page);
      assert.equal(await focusText(page), "Open modal");
    } },
    { path: "/server", heading: "Server component", controls: async (page) => {
      const card = await page.evaluateHandle(() => [...document.querySelectorAll("main *")].find((e) => e.textContent.startsWith("Server counter:")).parentElement);
      const plus = await card.evaluateHandle((c) => [...c.querySelectorAll("button")].find((b) => b.textContent.trim() === "+"));
      await plus.click();
      await page.waitForFunction(() => document.querySelectorAll("main svg circle").length === 1);
      assert.ok((await card.evaluate((c) => c.textContent)).includes("1"));
    } },
  ];

  test("the six pages take over and their controls work", async () => {
    const times = [];
    for (const p of pages) {
      const page = await open(p.path);
      await page.waitForFunction((h) => document.querySelector("main h2")?.textContent.startsWith(h), {}, p.heading);
      assert.equal(await page.$eval("nav a.active", (a) => a.getAttribute("href")), p.path, `${p.path}: its nav item is active`);
      if (p.static) {
        assert.ok(await page.evaluate(() => window.__serverFirst && window.__serverFirst === document.getElementById("app").firstChild),
          `${p.path}: the client took the server's markup over`);
      }
      times.push(`${p.path} ${Math.round(await page.evaluate(() => window.__tookOverAt))} ms`);
      if (p.controls) await p.controls(page);
      assert.deepEqual(ourErrors(page), [], p.path);
      await page.close();
    }
    console.log(`take-over (Firefox): ${times.join(", ")}`);
  });

  test("links move without a page load, and Back returns to the scroll offset left", async () => {
    const page = await open("/kit");
    await page.evaluate(() => { window.__sameDocument = true; scrollTo(0, document.documentElement.scrollHeight); });
    const left = await page.evaluate(() => scrollY);
    assert.ok(left > 1000);
    await page.evaluate(() => [...document.querySelectorAll("nav a")].find((a) => a.textContent === "Chart").click());
    await page.waitForFunction(() => location.pathname === "/chart" && document.querySelector("main h2").textContent.startsWith("Charts"));
    await settled(page);
    assert.equal(await page.evaluate(() => document.activeElement.localName), "main", "focus on the new page's main content");
    assert.equal(await page.evaluate(() => document.getElementById("vorn-announcer").textContent.startsWith("Charts")), true, "announced");
    await page.evaluate(() => history.back());
    await page.waitForFunction(() => location.pathname === "/kit");
    await until(async () => Math.abs((await page.evaluate(() => scrollY)) - left) <= 2, `Back to ${left} px`);
    assert.equal(await page.evaluate(() => window.__sameDocument), true, "no page load happened");
    assert.deepEqual(ourErrors(page), []);
    await page.close();
  });
});

describe("Firefox: hot swap and the overlay", () => {
  let browser, hub, web, dir;
  let proxied = [];

  before(async () => {
    for (const f of [reloadServer, clientWasm]) assert.ok(fs.existsSync(f), `${f} is missing: build the host and wasm trees`);
    hub = await startReloadServer();
    // The runtime's test client, its shim and boot script, and the live-reload script, from one
    // origin; the live-reload socket goes through to the test server's real hub.
    dir = tempDir("vorn-firefox-swap-");
    fs.copyFileSync(clientWasm, path.join(dir, "runtime_test_client.wasm"));
    fs.copyFileSync(path.join(repoRoot, "wasmruntime/wasm_exec.js"), path.join(dir, "wasm_exec.js"));
    fs.copyFileSync(path.join(repoRoot, "cmd/examples/pellix/wwwroot/wasmboot.js"), path.join(dir, "wasmboot.js"));
    fs.writeFileSync(path.join(dir, "livereload.js"), await (await fetch(`${hub.url}/livereload.js`)).text());
    fs.writeFileSync(path.join(dir, "index.html"), `<!DOCTYPE html><html><head><meta charset="utf-8"><title>swap</title></head>
<body><div id="app"></div>
<script src="/wasm_exec.js"></script>
<script src="/wasmboot.js" data-wasm="/runtime_test_client.wasm"></script>
<script src="/livereload.js"></script>
</body></html>`);
    web = await serveStatic(dir);
    web.onUpgrade((req, socket, head) => {
      const upstream = net.connect(hub.port, "127.0.0.1", () => {
        upstream.write(`${req.method} ${req.url} HTTP/1.1\r\n` +
          Object.entries(req.headers).map(([k, v]) => `${k}: ${v}\r\n`).join("") + "\r\n");
        if (head.length) upstream.write(head);
        socket.pipe(upstream).pipe(socket);
      });
      upstream.on("error", () => socket.destroy());
      socket.on("error", () => upstream.destroy());
      proxied.push(socket, upstream);
    });
    browser = await launchFirefox();
  });
  after(async () => {
    await browser?.close();
    for (const s of proxied) s.destroy();
    await web?.close();
    hub?.stop();
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  const broadcast = (msg) => fetch(`${hub.url}/broadcast`, { method: "POST", body: JSON.stringify(msg) });

  async function open() {
    const page = await newPage(browser);
    const upgrades = Number(await (await fetch(`${hub.url}/upgrades`)).text());
    await page.goto(web.url + "/start");
    await started(page);
    await until(async () => Number(await (await fetch(`${hub.url}/upgrades`)).text()) > upgrades, "the live-reload socket");
    return page;
  }

  test("a reload message swaps the client in place and keeps its state", async () => {
    const page = await open();
    await (await page.$("#more")).click();
    await page.waitForFunction(() => document.querySelectorAll("#list li").length === 3);
    await (await page.$("#field")).click();
    await page.keyboard.type("abc");
    await page.waitForFunction(() => document.getElementById("echo").textContent === "ABC");
    await page.evaluate(() => { window.__oldRuntime = window.__vornRuntime; window.__sameDocument = true; });
    await broadcast({ type: "reload" });
    await page.waitForFunction(() => window.__vornRuntime !== window.__oldRuntime && window.__vornRuntime.exports);
    assert.equal(await page.evaluate(() => window.__sameDocument), true, "no page load happened");
    assert.equal(await page.$$eval("#list li", (l) => l.length), 3, "the list kept its length");
    assert.equal(await textOf(page, "#echo"), "ABC", "the input's state came along");
    await (await page.$("#more")).click();
    await page.waitForFunction(() => document.querySelectorAll("#list li").length === 4);
    assert.deepEqual(ourErrors(page), []);
    await page.close();
  });

  test("the overlay shows a build error, and a client fault with its message", async () => {
    const page = await open();
    const output = "app/pages.cpp:12:5: error: use of undeclared identifier 'x'";
    await broadcast({ type: "error", msg: output });
    await page.waitForFunction((o) => document.querySelector("#__orvik_error pre")?.textContent === o, {}, output);
    assert.match(await textOf(page, "#__orvik_error"), /build failed/);
    // The fixed build's reload takes the overlay away again.
    await broadcast({ type: "reload" });
    await page.waitForFunction(() => !document.getElementById("__orvik_error"));

    await (await page.$("#trap")).click();
    await page.waitForFunction(() => document.querySelector("#__orvik_error pre"));
    const shown = await textOf(page, "#__orvik_error pre");
    const lines = shown.split("\n");
    // The error's own text first (Firefox words the trap "unreachable executed"), then frames.
    assert.deepEqual(lines.slice(0, 2), ["The client stopped after a fault in vorn_event:", ""], shown);
    assert.match(lines[2], /^RuntimeError: unreachable/, shown);
    assert.match(shown, /faultingHandler/, "then the frames, with the C++ function's name");
    // The runtime's own console line about the fault is expected; nothing else.
    assert.deepEqual(ourErrors(page).filter((e) => !e.startsWith("vorn: the client stopped after a fault")), []);
    await page.close();
  });
});

// The live-reload test server (the real hub and script) on a free port.
function startReloadServer() {
  const proc = spawn(reloadServer, ["127.0.0.1:0"], { stdio: ["pipe", "pipe", "inherit"] });
  atExit(() => { if (proc.exitCode === null) proc.kill("SIGKILL"); });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("the live-reload test server did not start")), patience);
    createInterface({ input: proc.stdout }).on("line", (line) => {
      const m = /^listening (\d+)$/.exec(line);
      if (!m) return;
      clearTimeout(timer);
      const port = Number(m[1]);
      resolve({ port, url: `http://127.0.0.1:${port}`, stop: () => proc.stdin.end() });
    });
    proc.on("exit", (code) => reject(new Error(`the live-reload test server exited with ${code}`)));
  });
}
