// The runtime on its own: a small test client (wasmruntime/testdata/runtime_test_client.cpp)
// in headless Chromium, behind a static server, taking over markup and being patched.
//
//   node tests/browser/runtime_test.mjs <runtime_test_client.wasm>
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { clientStarted, handleBalance, launch, markServerNodes, marksKept, newPage, ourErrors,
  repoRoot, serveStatic, tempDir } from "./harness.mjs";

const wasm = process.argv[2] || path.join(repoRoot, "build/wasm/bin/runtime_test_client.wasm");

const pageHTML = (markup) => `<!DOCTYPE html><html><head><meta charset="utf-8"><title>runtime</title></head>
<body><div id="app">${markup}</div>
<script src="/wasm_exec.js"></script>
<script src="/wasmboot.js" data-wasm="/runtime_test_client.wasm"></script>
</body></html>`;

let browser, server, dir;

before(async () => {
  assert.ok(fs.existsSync(wasm), `${wasm} is missing: build the wasm tree (cmake --build build/wasm)`);
  dir = tempDir("vorn-runtime-");
  fs.copyFileSync(wasm, path.join(dir, "runtime_test_client.wasm"));
  fs.copyFileSync(path.join(repoRoot, "wasmruntime/wasm_exec.js"), path.join(dir, "wasm_exec.js"));
  fs.copyFileSync(path.join(repoRoot, "cmd/examples/pellix/wwwroot/wasmboot.js"), path.join(dir, "wasmboot.js"));
  fs.writeFileSync(path.join(dir, "index.html"), pageHTML(""));
  server = await serveStatic(dir, {
    "POST /echo": (req, res, body) => {
      res.writeHead(200, { "Content-Type": "text/plain" });
      res.end(`echo:${body}`);
    },
  });
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

// Loads the client over markup made from its own first render, with three deliberate
// differences that the take-over must repair.
async function openHydrated() {
  const first = await newPage(browser);
  await first.goto(server.url + "/start");
  await clientStarted(first);
  const rendered = await first.evaluate(() => document.getElementById("app").innerHTML);
  await first.close();
  assert.match(rendered, /^<div class="root">/);
  const markup = rendered
    .replace('<div class="root">', '<div class="root" data-stale="1">')
    .replace("<li>item 0</li>", "<li>stale 0</li>")
    .replace(/<\/div>$/, '<p id="stray">stray</p></div>');
  fs.writeFileSync(path.join(dir, "index.html"), pageHTML(markup));

  const page = await newPage(browser);
  await markServerNodes(page);
  await page.goto(server.url + "/start");
  await clientStarted(page);
  return page;
}

const text = (page, sel) => page.locator(sel).textContent();

async function assertBalanced(page, what) {
  const b = await handleBalance(page);
  assert.equal(b.handles, b.nodes, `${what}: every live handle belongs to a mounted node (${JSON.stringify(b)})`);
  assert.equal(b.listeners, b.jsListeners, `${what}: C++ and JS agree on the listeners (${JSON.stringify(b)})`);
}

describe("runtime", () => {
  let page;
  before(async () => { page = await openHydrated(); });
  after(async () => { await page?.close(); });

  test("takes the server markup over node by node and repairs what differs", async () => {
    const m = await marksKept(page);
    assert.equal(m.startedBeforeMarking, false);
    assert.ok(m.sameChildren, "the #app children are the nodes the server sent");
    assert.equal(m.kept, m.marked - 2, "only the stray paragraph and its text are gone");
    assert.equal(await page.locator("#stray").count(), 0);
    assert.equal(await page.locator(".root").getAttribute("data-stale"), null);
    assert.equal(await text(page, "#list li:first-child"), "item 0");
    assert.equal(await page.locator("#pick").inputValue(), "b", "a select's value property is set after its options");
    await assertBalanced(page, "after start");
    assert.deepEqual(ourErrors(page), []);
  });

  test("patches children, raw markup, element kinds and SVG in place", async () => {
    const cases = [
      { click: "#more", check: async () => assert.equal(await page.locator("#list li").count(), 3) },
      { click: "#more", check: async () => assert.equal(await text(page, "#list li:nth-child(4)"), "item 3") },
      { click: "#less", check: async () => assert.equal(await page.locator("#list li").count(), 3) },
      { click: "#toggle-raw", check: async () => assert.equal(await page.locator("#mixed").innerHTML(), "<em>raw</em> markup") },
      { click: "#toggle-raw", check: async () => assert.equal(await page.locator("#mixed").innerHTML(), "<span>child</span> nodes") },
      { click: "#toggle-kind", check: async () => {
        assert.equal(await page.locator("#kind").evaluate((e) => e.localName), "strong");
        assert.equal(await page.locator("#kind").getAttribute("class"), null);
      } },
      { click: "#toggle-kind", check: async () => assert.equal(await page.locator("#kind").getAttribute("class"), "plain") },
    ];
    for (const c of cases) {
      const before = Number(await text(page, "#renders"));
      await page.click(c.click);
      await page.waitForFunction((n) => Number(document.getElementById("renders").textContent) > n, before);
      await c.check();
      await assertBalanced(page, `after ${c.click}`);
    }
    const ns = await page.locator("#pic circle").evaluate((e) => e.namespaceURI);
    assert.equal(ns, "http://www.w3.org/2000/svg");
    const root = await page.evaluate(() => window.__marked.includes(document.querySelector(".root")));
    assert.ok(root, "the root element survived every patch");
  });

  test("many signal changes in one handler give one render", async () => {
    const before = Number(await text(page, "#renders"));
    await page.click("#burst");
    await page.waitForFunction(() => document.getElementById("clicks").textContent === "100");
    assert.equal(Number(await text(page, "#renders")), before + 1);
  });

  test("a controlled input keeps focus and caret while typing", async () => {
    await page.click("#field");
    await page.keyboard.type("abc");
    await page.waitForFunction(() => document.getElementById("echo").textContent === "ABC");
    assert.equal(await page.locator("#field").inputValue(), "ABC", "the field shows the stored (upper-cased) value");
    // Typing in the middle of an already upper-case value changes nothing the state would undo.
    await page.evaluate(() => document.getElementById("field").setSelectionRange(1, 1));
    await page.keyboard.type("XY");
    await page.waitForFunction(() => document.getElementById("echo").textContent === "AXYBC");
    const state = await page.evaluate(() => ({ focused: document.activeElement.id,
      caret: document.getElementById("field").selectionStart }));
    assert.deepEqual(state, { focused: "field", caret: 3 });
  });

  test("events deliver the control's value and can prevent the default action", async () => {
    await page.selectOption("#pick", "a");
    await page.waitForFunction(() => document.getElementById("picked").textContent === "a");
    await page.evaluate(() => { window.__sameDocument = true; });
    await page.click("#link");
    await page.waitForFunction(() => document.getElementById("path").textContent === "/moved");
    assert.equal(await page.evaluate(() => location.pathname), "/moved");
    await page.goBack();
    await page.waitForFunction(() => document.getElementById("path").textContent === "/start");
    assert.equal(await page.evaluate(() => window.__sameDocument), true, "no reload happened");
  });

  test("fetch answers with status and body, or an error; timers fire unless cleared", async () => {
    await page.click("#fetch");
    await page.waitForFunction(() => document.getElementById("fetched").textContent !== "" &&
      document.getElementById("fetch-error").textContent !== "");
    assert.equal(await text(page, "#fetched"), "200 echo:ping");
    assert.match(await text(page, "#fetch-error"), /^GET http:\/\/:bad: .+/);
    await page.click("#fetch-gob");
    await page.waitForFunction(() => document.getElementById("gob-result").textContent !== "");
    assert.equal(await text(page, "#gob-result"), "after return: GET /missing.gob: 404 Not Found");
    await page.click("#timer");
    await page.waitForFunction(() => document.getElementById("timed").textContent === "fired");
    // The cleared timer was due later than the one that fired; once no timer is pending, the
    // cleared one has had every chance to run.
    await page.waitForFunction(() => window.__vornRuntime.timers.size === 0);
    assert.equal(await text(page, "#timed"), "fired");
  });

  test("a hot swap carries every signal over and keeps the DOM", async () => {
    const before = { items: await page.locator("#list li").count(), echo: await text(page, "#echo") };
    await page.evaluate(async () => {
      window.__oldRuntime = window.__vornRuntime;
      const start = await window.__orvikPrepare();
      window.__orvikDispose();
      start();
    });
    const swapped = await page.evaluate(() => window.__vornRuntime !== window.__oldRuntime &&
      window.__oldRuntime.listeners.size === 0 && window.__oldRuntime.handleCount() === 0);
    assert.ok(swapped, "a new runtime runs and the old one holds nothing");
    assert.equal(await page.locator("#list li").count(), before.items);
    assert.equal(await text(page, "#echo"), before.echo);
    assert.equal(await page.locator("#field").inputValue(), before.echo);
    assert.ok((await marksKept(page)).sameChildren, "the DOM was taken over, not redrawn");
    // One click, one change: the old instance's listeners are gone.
    await page.click("#more");
    await page.waitForFunction((n) => document.querySelectorAll("#list li").length !== n, before.items);
    assert.equal(await page.locator("#list li").count(), before.items + 1);
    await assertBalanced(page, "after the swap");
    assert.deepEqual(ourErrors(page), []);
  });

  // The live-reload socket can say "reload" while the page's own client still loads; run beside
  // the swapped one, both took over the same nodes and patched each other's DOM.
  test("a swap that starts before the page's own client leaves the swapped client alone", async () => {
    const early = await newPage(browser);
    await early.addInitScript(() => {
      const instantiate = WebAssembly.instantiate;
      window.__instantiated = 0;
      WebAssembly.instantiate = (...args) => instantiate.apply(WebAssembly, args).then((r) => {
        window.__instantiated++;
        return r;
      });
    });
    let release;
    const held = new Promise((r) => { release = r; });
    // The page's own client (the swap's fetch carries a query) waits until the swap has run.
    await early.route(/\/runtime_test_client\.wasm$/, async (route) => { await held; await route.continue(); });
    await early.goto(server.url + "/start");
    await early.evaluate(async () => {
      const start = await window.__orvikPrepare();
      window.__orvikDispose();
      start();
      window.__swapped = window.__vornRuntime;
    });
    release();
    // Both modules are instantiated; whatever the boot script does next happens before the
    // page runs the next task.
    await early.waitForFunction(() => window.__instantiated === 2);
    assert.ok(await early.evaluate(() => window.__vornRuntime === window.__swapped && !window.__swapped.dead),
      "the swapped client is the one running");
    await assertBalanced(early, "after the late boot");
    const items = await early.locator("#list li").count();
    await early.click("#more");
    await early.waitForFunction((n) => document.querySelectorAll("#list li").length !== n, items);
    assert.equal(await early.locator("#list li").count(), items + 1);
    assert.deepEqual(ourErrors(early), []);
    await early.close();
  });
});

describe("a fault in a handler", () => {
  // A page whose fault overlay (the live-reload script's, in watch mode) is a recorder of what
  // the boot script asks it to show.
  async function faultingPage() {
    const page = await newPage(browser);
    await page.addInitScript(() => {
      window.__faults = [];
      window.__orvikShowFault = (text) => window.__faults.push(text);
    });
    await page.goto(server.url + "/start");
    await clientStarted(page);
    return page;
  }

  async function trap(page) {
    await page.click("#trap");
    await page.waitForFunction(() => window.__faults.length > 0);
  }

  test("shows the error's own text first, then its stack, once, whatever shape the engine's stack has", async () => {
    const page = await faultingPage();
    await trap(page);
    const [shown] = await page.evaluate(() => window.__faults);
    const lines = shown.split("\n");
    assert.deepEqual(lines.slice(0, 3), ["The client stopped after a fault in vorn_event:", "", "RuntimeError: unreachable"]);
    assert.equal(shown.split("RuntimeError: unreachable").length, 2, `the error's text once:\n${shown}`);
    assert.match(lines.slice(3).join("\n"), /faultingHandler/, "then the frames, with the C++ function's name");

    // Chromium starts err.stack with "Name: message"; Firefox and WebKit give the frames alone
    // ("function@url:wasm-function[n]:0xoffset", a line feed after each).
    const frames = "faultingHandler@http://127.0.0.1/app.wasm:wasm-function[42]:0x1a2b\nvorn_event@http://127.0.0.1/app.wasm:wasm-function[7]:0x99";
    const cases = [
      { name: "Chromium", stack: "RuntimeError: unreachable\n    at faultingHandler (wasm://wasm/1f:wasm-function[42]:0x1a2b)",
        want: "RuntimeError: unreachable\n    at faultingHandler (wasm://wasm/1f:wasm-function[42]:0x1a2b)" },
      { name: "Firefox and WebKit", stack: `${frames}\n`, want: `RuntimeError: unreachable\n${frames}` },
      { name: "no stack", stack: undefined, want: "RuntimeError: unreachable" },
      { name: "a thrown non-error", value: "app.wasm exited with status 3", want: "app.wasm exited with status 3" },
    ];
    for (const c of cases) {
      const got = await page.evaluate((c) => {
        let err = c.value;
        if (err === undefined) {
          err = new WebAssembly.RuntimeError("unreachable");
          Object.defineProperty(err, "stack", { value: c.stack });
        }
        window.__vornRuntime.onFault("vorn_event", err);
        return window.__faults[window.__faults.length - 1];
      }, c);
      assert.equal(got, `The client stopped after a fault in vorn_event:\n\n${c.want}`, c.name);
    }
    await page.close();
  });

  test("the next swap restores the state from before the faulting event", async () => {
    const page = await faultingPage();
    await page.click("#more");
    await page.waitForFunction(() => document.querySelectorAll("#list li").length === 3);
    await page.click("#field");
    await page.keyboard.type("abc");
    await page.waitForFunction(() => document.getElementById("echo").textContent === "ABC");
    await trap(page); // sets the list's length to 99, then traps
    await page.evaluate(async () => {
      const start = await window.__orvikPrepare();
      window.__orvikDispose();
      start();
    });
    await clientStarted(page);
    assert.equal(await page.locator("#list li").count(), 3);
    assert.equal(await text(page, "#echo"), "ABC");
    // The new client runs: one click, one more item.
    await page.click("#more");
    await page.waitForFunction(() => document.querySelectorAll("#list li").length === 4);
    await page.close();
  });
});
