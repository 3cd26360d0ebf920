// The pellix client in headless Chromium against the real pellix server (-watch=false),
// started from a temporary copy of the example folder's web root.
//
//   node tests/browser/pellix_test.mjs <pellix binary> [screenshot dir]
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { clientStarted, handleBalance, launch, markServerNodes, marksKept, newPage, repoRoot,
  ourErrors, startPellix, tempDir, until } from "./harness.mjs";

const pellix = path.resolve(process.argv[2] || path.join(repoRoot, "build/default/bin/pellix"));
const shots = process.argv[3] || "";
const wwwroot = path.join(repoRoot, "cmd/examples/pellix/wwwroot");

// A copy of the example folder's web root with the runtime shim staged, as watch mode would.
// `wasm`: the bytes of app.wasm instead of the built client's.
function exampleCopy({ withWasm = true, wasm = null, editShim = null } = {}) {
  const dir = tempDir("vorn-pellix-");
  const web = path.join(dir, "wwwroot");
  fs.mkdirSync(web);
  for (const f of ["wasmboot.js", "app.css", "app.wasm"]) {
    if (f === "app.wasm" && !withWasm) continue;
    if (f === "app.wasm" && wasm) fs.writeFileSync(path.join(web, f), wasm);
    else if (fs.existsSync(path.join(wwwroot, f))) fs.copyFileSync(path.join(wwwroot, f), path.join(web, f));
  }
  // The stylesheet is a build output too; without it pages still work but look unstyled.
  if (!fs.existsSync(path.join(web, "app.css"))) {
    spawnSync(path.join(repoRoot, "node_modules/.bin/tailwindcss"),
      ["-i", "cmd/examples/pellix/css/app.css", "-o", path.join(web, "app.css")], { cwd: repoRoot, stdio: "ignore" });
  }
  let shim = fs.readFileSync(path.join(repoRoot, "wasmruntime/wasm_exec.js"), "utf8");
  if (editShim) {
    const edited = editShim(shim);
    assert.notEqual(edited, shim, "the shim still holds the text the test edits");
    shim = edited;
  }
  fs.writeFileSync(path.join(web, "wasm_exec.js"), shim);
  return dir;
}

// Makes the page one without WebCrypto's digest, as a page of plain http from a host other than
// localhost is (no secure context).
const withoutDigest = (page) =>
  page.addInitScript(() => Object.defineProperty(Crypto.prototype, "subtle", { configurable: true, get: () => undefined }));

const counter = (page, label) => page.locator(".counter", { hasText: label });
const badge = (page, label) => counter(page, label).locator(".badge");

async function shot(page, name) {
  if (shots) await page.screenshot({ path: path.join(shots, `${name}.png`), fullPage: true });
}

let browser;
before(async () => {
  assert.ok(fs.existsSync(pellix), `${pellix} is missing: build the host tree`);
  assert.ok(fs.existsSync(path.join(wwwroot, "app.wasm")), "app.wasm is missing: build pellix_client in build/wasm");
  if (shots) fs.mkdirSync(shots, { recursive: true });
  browser = await launch();
});
after(async () => { await browser?.close(); });

describe("pellix client", () => {
  let server, dir;
  before(async () => {
    dir = exampleCopy();
    server = await startPellix(pellix, dir);
  });
  after(async () => {
    await server?.stop();
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  test("the server-rendered pages are taken over node for node", async () => {
    // "/chart" holds raw SVG markup, which the browser serialises differently from the server.
    for (const p of ["/", "/about", "/chart"]) {
      const page = await newPage(browser);
      await markServerNodes(page);
      await page.goto(server.url + p);
      await clientStarted(page);
      const m = await marksKept(page);
      assert.equal(m.startedBeforeMarking, false, p);
      assert.ok(m.marked > 20, `${p}: the server rendered the page (${m.marked} nodes)`);
      assert.ok(m.sameChildren, `${p}: the #app children are the server's nodes`);
      assert.equal(m.kept, m.marked, `${p}: every server node was adopted`);
      assert.deepEqual(ourErrors(page), [], p);
      await page.close();
    }
  });

  test("the page's response preloads app.wasm and the boot script takes that copy: one request", async () => {
    const page = await newPage(browser);
    const asked = [];
    page.on("request", (r) => {
      if (new URL(r.url()).pathname === "/app.wasm") asked.push(r.url());
    });
    const resp = await page.goto(server.url + "/");
    assert.equal(resp.headers()["link"], "</app.wasm>; rel=preload; as=fetch; crossorigin");
    await clientStarted(page);
    // A fetch that does not match the preload (another URL, credentials or mode) goes to the
    // network a second time.
    assert.deepEqual(asked, [server.url + "/app.wasm"]);
    assert.deepEqual(ourErrors(page), []);
    await page.close();
  });

  test("a page without WebCrypto's digest starts the client all the same", async () => {
    const page = await newPage(browser);
    await withoutDigest(page);
    await page.goto(server.url + "/");
    await clientStarted(page);
    assert.equal(await page.evaluate(() => window.crypto.subtle), undefined);
    await counter(page, "Apples").getByRole("button", { name: "+", exact: true }).click();
    await page.waitForFunction(() => document.querySelector(".counter .badge").textContent === "1");
    assert.deepEqual(ourErrors(page), []);
    await page.close();
  });

  test("home counts on click", async () => {
    const page = await newPage(browser);
    await page.goto(server.url + "/");
    await clientStarted(page);

    const steps = [
      { label: "Apples", button: "+", apples: "1", bananas: "0", total: "1" },
      { label: "Apples", button: "−", apples: "0", bananas: "0", total: "0" },
      { label: "Apples", button: "−", apples: "-1", bananas: "0", total: "-1" },
      { label: "Bananas", button: "+", apples: "-1", bananas: "1", total: "0" },
      { label: "Bananas", button: "+", apples: "-1", bananas: "2", total: "1" },
    ];
    for (const s of steps) {
      await counter(page, s.label).getByRole("button", { name: s.button, exact: true }).click();
      await page.waitForFunction((want) => {
        const b = [...document.querySelectorAll(".counter .badge")].map((e) => e.textContent);
        return b[0] === want.apples && b[1] === want.bananas;
      }, s);
      assert.equal(await page.getByText("Combined total:").locator("..").locator("strong").textContent(), s.total);
    }
    // The toggle switches itself and nothing else.
    const toggle = page.getByRole("switch");
    await toggle.click();
    await page.waitForFunction(() => document.querySelector("[role=switch]").getAttribute("aria-checked") === "true");
    assert.equal(await badge(page, "Apples").textContent(), "-1");
    const b = await handleBalance(page);
    assert.equal(b.handles, b.nodes, `no handle leaks (${JSON.stringify(b)})`);
    await shot(page, "home");
    assert.deepEqual(ourErrors(page), []);
    await page.close();
  });

  test("navigation moves between pages without a reload, and back returns", async () => {
    const page = await newPage(browser);
    await page.goto(server.url + "/");
    await clientStarted(page);
    await counter(page, "Apples").getByRole("button", { name: "+", exact: true }).click();
    await page.evaluate(() => { window.__sameDocument = true; });
    const before = await handleBalance(page);

    const visits = [
      { click: () => page.getByRole("link", { name: "About", exact: true }).click(), path: "/about", heading: "About" },
      { click: () => page.getByRole("link", { name: "Open app →" }).click(), path: "/chart", heading: /^Charts/ },
      { click: () => page.getByRole("link", { name: "UI Kit" }).click(), path: "/kit", heading: "UI Kit" },
      { click: () => page.getByRole("link", { name: "Server", exact: true }).click(), path: "/server", heading: "Server component" },
      { click: () => page.goBack(), path: "/kit", heading: "UI Kit" },
      { click: () => page.goBack(), path: "/chart", heading: /^Charts/ },
    ];
    for (const v of visits) {
      await v.click();
      await page.waitForFunction((p) => location.pathname === p, v.path);
      // The page is drawn on the next animation frame after the move.
      await page.locator("main h2").first().filter({ hasText: v.heading }).waitFor();
      assert.equal(await page.locator("nav a.active").first().getAttribute("href"), v.path, "its nav item is active");
      const bal = await handleBalance(page);
      assert.equal(bal.handles, bal.nodes, `${v.path}: no handle leaks (${JSON.stringify(bal)})`);
      await shot(page, v.path.slice(1));
    }
    await page.goBack();
    await page.goBack();
    await page.waitForFunction(() => location.pathname === "/");
    await badge(page, "Apples").waitFor();
    assert.equal(await badge(page, "Apples").textContent(), "1", "the home page kept its state");
    assert.equal(await page.evaluate(() => window.__sameDocument), true, "no reload happened");
    const again = await handleBalance(page);
    assert.equal(again.handles, before.handles, "back on the same page, the same number of handles");
    assert.deepEqual(ourErrors(page), []);
    await page.close();
  });

  test("typing into an input keeps focus and caret", async () => {
    const page = await newPage(browser);
    await page.goto(server.url + "/kit");
    await clientStarted(page);
    const name = page.getByPlaceholder("Mira Castellane");
    await name.click();
    await page.keyboard.type("abc");
    await page.waitForFunction(() => document.body.textContent.includes('name="abc"'));
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.type("X");
    await page.waitForFunction(() => document.body.textContent.includes('name="abXc"'));
    const state = await name.evaluate((e) => ({ value: e.value, focused: document.activeElement === e, caret: e.selectionStart }));
    assert.deepEqual(state, { value: "abXc", focused: true, caret: 3 });
    await shot(page, "kit-typed");
    await page.close();
  });

  test("/data shows the quotes from the server", async () => {
    const page = await newPage(browser);
    await page.goto(server.url + "/data");
    await clientStarted(page);
    await page.getByText("A little copying is better than a little dependency.").waitFor();
    for (const who of ["Ilse Marrow", "Oskar Brandvik", "Tamsin Greeve"]) {
      assert.ok(await page.getByText(who).first().isVisible(), who);
    }
    await shot(page, "data");
    await page.close();
  });

  test("/server clicks reach the server component and come back", async () => {
    const page = await newPage(browser);
    const posts = [];
    page.on("request", (r) => { if (r.method() === "POST" && new URL(r.url()).pathname === "/rsc") posts.push(r); });
    await page.goto(server.url + "/server");
    await clientStarted(page);
    const card = page.locator("main").getByText("Server counter:").locator("..");
    await card.getByText("0", { exact: true }).waitFor();
    for (const [button, want] of [["+", "1"], ["+", "2"], ["−", "1"]]) {
      await card.getByRole("button", { name: button, exact: true }).click();
      await card.locator(".badge").getByText(want, { exact: true }).waitFor();
    }
    await page.locator("main svg").first().waitFor();
    assert.equal(posts.length, 4, "one render request and one per click");
    assert.equal(posts[0].headers()["content-type"], "application/octet-stream");
    await shot(page, "server-clicked");
    assert.deepEqual(ourErrors(page), []);
    await page.close();
  });

  test("a hot swap keeps every counter's value and the DOM", async () => {
    const page = await newPage(browser);
    await markServerNodes(page);
    await page.goto(server.url + "/");
    await clientStarted(page);
    const plus = counter(page, "Apples").getByRole("button", { name: "+", exact: true });
    for (let i = 0; i < 3; i++) await plus.click();
    await page.waitForFunction(() => document.querySelector(".counter .badge").textContent === "3");

    await page.evaluate(async () => {
      window.__oldRuntime = window.__vornRuntime;
      const start = await window.__orvikPrepare();
      window.__orvikDispose();
      start();
    });
    assert.ok(await page.evaluate(() => window.__vornRuntime !== window.__oldRuntime), "a new client runs");
    assert.equal(await badge(page, "Apples").textContent(), "3");
    assert.ok((await marksKept(page)).sameChildren, "the new client took the DOM over");
    await plus.click();
    await page.waitForFunction(() => document.querySelector(".counter .badge").textContent !== "3");
    assert.equal(await badge(page, "Apples").textContent(), "4", "one click, one step: the old listeners are gone");

    // The server component's state travels too: the new client posts it back.
    await page.getByRole("link", { name: "Open app →" }).click();
    await page.getByRole("link", { name: "Server", exact: true }).click();
    const card = page.locator("main").getByText("Server counter:").locator("..");
    await card.getByRole("button", { name: "+", exact: true }).click();
    await card.locator(".badge").getByText("1", { exact: true }).waitFor();
    await page.evaluate(async () => {
      const start = await window.__orvikPrepare();
      window.__orvikDispose();
      start();
    });
    await card.locator(".badge").getByText("1", { exact: true }).waitFor();
    await card.getByRole("button", { name: "+", exact: true }).click();
    await card.locator(".badge").getByText("2", { exact: true }).waitFor();
    assert.deepEqual(ourErrors(page), []);
    await page.close();
  });
});

describe("pellix without a runnable client", () => {
  const cases = [
    { name: "missing app.wasm", opts: { withWasm: false }, error: /^vorn: \/app\.wasm is missing/ },
    // A staged shim one byte away from the framework's (a comment, even): the version follows
    // the shim's text, so it is another version.
    { name: "shim one byte off the framework's", opts: { editShim: (s) => s.replace("Light dismiss.", "Light dismiss,") },
      error: /^vorn: app\.wasm was built for wasm_exec\.js version [0-9a-f]{8}, but the loaded wasm_exec\.js is version [0-9a-f]{8}\. Delete wwwroot\/wasm_exec\.js/ },
    // The shim's own routine gives the version where WebCrypto's digest is missing.
    { name: "shim one byte off, on a page without WebCrypto's digest", noDigest: true,
      opts: { editShim: (s) => s.replace("Light dismiss.", "Light dismiss,") },
      error: /^vorn: app\.wasm was built for wasm_exec\.js version [0-9a-f]{8}, but the loaded wasm_exec\.js is version [0-9a-f]{8}\. Delete wwwroot\/wasm_exec\.js/ },
    // Served as WebAssembly, but no module: a build that left the file empty.
    { name: "empty app.wasm", opts: { wasm: Buffer.alloc(0) },
      error: /^vorn: \/app\.wasm is missing \(the server answered application\/wasm, not WebAssembly\)/ },
  ];
  for (const c of cases) {
    test(`${c.name} leaves the server-rendered page as it is, with one clear error`, async () => {
      const dir = exampleCopy(c.opts);
      const server = await startPellix(pellix, dir);
      try {
        const page = await newPage(browser);
        if (c.noDigest) await withoutDigest(page);
        await page.goto(server.url + "/");
        await until(() => ourErrors(page).length > 0, "the client reports why it does not start");
        assert.equal(await page.evaluate(() => window.__vornRuntime), undefined);
        const errors = ourErrors(page);
        assert.equal(errors.length, 1, errors.join("\n"));
        assert.match(errors[0], c.error);
        assert.equal(await badge(page, "Apples").textContent(), "0");
        assert.equal(await page.locator("main h2").first().textContent(), "Home — component composition");
        // Links still work as plain links.
        await page.getByRole("link", { name: "About", exact: true }).click();
        await page.waitForURL(server.url + "/about");
        assert.equal(await page.locator("main h2").first().textContent(), "About");
        await page.close();
      } finally {
        await server.stop();
        fs.rmSync(dir, { recursive: true, force: true });
      }
    });
  }
});
