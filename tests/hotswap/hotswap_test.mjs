// The whole save-rebuild-swap loop of watch mode, end to end: the real pellix server in watch
// mode over a throw-away copy of the framework's sources (with its own wasm32 build tree), and a
// headless Chromium on "/". Editing a page source must reach the open page as a hot swap (no
// page load, signals kept); breaking the build must show the compiler's message in the overlay
// while the old client stays live; fixing it must remove the overlay, again keeping the state.
// A new utility class and an edit of the entry stylesheet must reach the page with the swap,
// without a moment unstyled; a broken stylesheet must show the tool's coloured error box with no
// escape character visible (the message keeping the tool's bytes); a compile error must name
// the app's file relative to the app folder, its line marked; a failed stylesheet or link must
// leave the last good app.wasm (and app.css) served until a whole build succeeds; a trap in a
// handler must show in the overlay with the function's name.
//
//   node tests/hotswap/hotswap_test.mjs <pellix binary> [cmake]
//
// The repository's own files are never written: every edit and every build output lands in the
// copy, which is removed on every way out (a stale copy left by a killed run is swept next time).
// Nothing here asserts on time; the save-to-swap times are printed for the reader.
import assert from "node:assert/strict";
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { atExit, clientStarted, ended, killAndRemove, launch, newPage, ourErrors, repoRoot, startPellix, trackSockets } from "../browser/harness.mjs";
import { copyServer, makeRoot, saveAtomically } from "./tree_copy.mjs";

const pellix = path.resolve(process.argv[2] || path.join(repoRoot, "build/default/bin/pellix"));
const cmake = process.argv[3] || "cmake";

// One rebuild on a loaded 2-core machine: minutes, not seconds. These bound waits only; they are
// never what a test checks.
const rebuildPatience = 5 * 60 * 1000;
const startPatience = 3 * 60 * 1000;

const rootPrefix = "vorn-hotswap-";

const pageSource = "cmd/examples/pellix/app/pages.cpp";
const entryStylesheet = "cmd/examples/pellix/css/app.css";
const counterSource = "cmd/examples/pellix/app/server_counter.cpp";
const apiSource = "cmd/examples/pellix/app/api.cpp";
const newPageSource = "cmd/examples/pellix/app/hello.cpp";
const homeHeading = "Home — component composition";
const plusHandler = ".OnClick = [count] { count->Update([](int64_t n) { return addClamped(n, 1); }); }";

// The copy's own pellix in watch mode (the default) from the copy's example folder. It runs its
// first build before it listens, so the first answer means that build is done.
function startWatching(root) {
  return startPellix(copyServer(root), path.join(root, "cmd/examples/pellix"), { watch: true, wait: startPatience });
}

// Records the first moment each awaited text is in #app, so the swap time is the page's own
// observation, not the granularity of the test's polling.
function watchForTexts() {
  window.__seen = {};
  window.__awaited = [];
  new MutationObserver(() => {
    const text = document.getElementById("app").textContent;
    for (const t of window.__awaited) if (!(t in window.__seen) && text.includes(t)) window.__seen[t] = Date.now();
  }).observe(document.body, { subtree: true, childList: true, characterData: true });
}

// Before the page's scripts: counts how often a stylesheet link left the document while no
// other loaded stylesheet was in force (a flash of unstyled content).
function watchStylesheets() {
  window.__sheetRemovals = 0;
  window.__unstyledGaps = 0;
  const styled = () => [...document.querySelectorAll('link[rel="stylesheet"]')]
    .some((l) => l.sheet && l.sheet.cssRules.length > 0);
  new MutationObserver((records) => {
    for (const r of records) {
      for (const n of r.removedNodes) {
        if (n.nodeName !== "LINK") continue;
        window.__sheetRemovals++;
        if (!styled()) window.__unstyledGaps++;
      }
    }
  }).observe(document.head, { childList: true });
}

let root = null;
let server = null;
let browser = null;

function cleanUp() {
  killAndRemove(server, root);
  root = null;
}
atExit(cleanUp);

describe("hot swap in watch mode", () => {
  let page, source, original, loads = 0;
  const timings = [];

  const badge = (label) => page.locator(".counter", { hasText: label }).locator(".badge");
  const heading = () => page.locator("main h2").first();
  const overlay = () => page.locator("#__orvik_error");
  const serverLog = () => `\n--- pellix output ---\n${server.output().slice(-4000)}`;

  // Writes the page source and waits until `text` is in the page: returns save-to-swap and
  // save-to-"building" in milliseconds.
  async function editAndAwait(content, text) {
    await page.evaluate((t) => window.__awaited.push(t), text);
    const framesBefore = await page.evaluate(() => window.__frames.length);
    const savedAt = Date.now();
    saveAtomically(source, content);
    await page.waitForFunction((t) => t in window.__seen, text, { timeout: rebuildPatience })
      .catch((e) => { throw new Error(`${e.message}${serverLog()}`); });
    return page.evaluate(({ t, savedAt, framesBefore }) => {
      const building = window.__frames.slice(framesBefore).find((f) => f.data.includes('"building"'));
      return { swap: window.__seen[t] - savedAt, building: building ? building.at - savedAt : null };
    }, { t: text, savedAt, framesBefore });
  }

  // Writes `file` and waits until a new client runs (a swap without a text to look for).
  async function editAndSwap(file, content) {
    const old = await page.evaluateHandle(() => window.__vornRuntime);
    const savedAt = Date.now();
    saveAtomically(file, content);
    await page.waitForFunction((o) => window.__vornRuntime !== o && window.__vornRuntime.exports, old,
      { timeout: rebuildPatience }).catch((e) => { throw new Error(`${e.message}${serverLog()}`); });
    return Date.now() - savedAt;
  }

  // The colour the overlay shows a piece of its output in.
  const colourOf = (text) => page.evaluate((t) => {
    const walk = document.createTreeWalker(document.querySelector("#__orvik_error pre"), NodeFilter.SHOW_TEXT);
    for (let n = walk.nextNode(); n; n = walk.nextNode()) {
      if (n.nodeValue.includes(t)) return getComputedStyle(n.parentElement).color;
    }
    return null;
  }, text);

  const overlayHolds = (text) => page.waitForFunction(
    (t) => document.querySelector("#__orvik_error pre")?.textContent.includes(t), text, { timeout: rebuildPatience })
    .catch((e) => { throw new Error(`${e.message}${serverLog()}`); });

  const sha256 = (bytes) => crypto.createHash("sha256").update(bytes).digest("hex");
  const servedClient = async () => sha256(Buffer.from(await (await fetch(`${server.url}/app.wasm`)).arrayBuffer()));
  // How many times a server process has started serving: each handover to a rebuilt server
  // program adds one.
  const servings = () => server.output().split('serving "./wwwroot"').length - 1;
  // Waits until the server has logged nothing for two seconds, so a build or handover that an
  // earlier step set off (a file saved during a build is built again) is over.
  async function quiet() {
    const deadline = Date.now() + rebuildPatience;
    let seen = server.output().length;
    let since = Date.now();
    while (Date.now() - since < 2000) {
      if (Date.now() > deadline) throw new Error(`the server never went quiet${serverLog()}`);
      await new Promise((r) => setTimeout(r, 100));
      const now = server.output().length;
      if (now !== seen) {
        seen = now;
        since = Date.now();
      }
    }
  }
  async function until(what, cond) {
    const deadline = Date.now() + rebuildPatience;
    while (!(await cond())) {
      if (Date.now() > deadline) throw new Error(`${what}: not within the patience${serverLog()}`);
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  const fetchText = async (p) => {
    try {
      return await (await fetch(server.url + p)).text();
    } catch (e) {
      return `fetch failed: ${e.message}`;
    }
  };

  const withHeading = (text) => {
    assert.ok(original.includes(`"${homeHeading}"`), `${pageSource} still holds the home heading "${homeHeading}"`);
    return original.replace(`"${homeHeading}"`, `"${text}"`);
  };

  before(async () => {
    assert.ok(fs.existsSync(pellix), `${pellix} is missing: build the host tree`);
    root = makeRoot(rootPrefix, cmake);
    source = path.join(root, pageSource);
    original = fs.readFileSync(source, "utf8");
    server = await startWatching(root);
    browser = await launch();
    page = await newPage(browser);
    page.on("framenavigated", (f) => { if (f === page.mainFrame()) loads++; });
    await page.addInitScript(trackSockets);
    await page.goto(server.url + "/");
    await clientStarted(page);
    await page.waitForFunction(() => window.__sockets.some((s) => new URL(s.url).pathname === "/livereload" && s.readyState === 1));
    await page.evaluate(watchForTexts);
    await page.evaluate(watchStylesheets);
  });

  after(async () => {
    if (timings.length) {
      console.log(`hot swap: save-to-swap ${timings.map((t) => `${t.swap} ms`).join(", ")}` +
        ` (save-to-"building" ${timings.map((t) => `${t.building} ms`).join(", ")})`);
    }
    await browser?.close();
    if (server && !ended(server.child)) {
      await new Promise((r) => { server.child.on("exit", r); server.child.kill(); });
    }
    cleanUp();
  });

  test("an edited page source is swapped in without a page load, counters kept", async () => {
    const plus = page.locator(".counter", { hasText: "Apples" }).getByRole("button", { name: "+", exact: true });
    for (let i = 0; i < 3; i++) await plus.click();
    await badge("Apples").filter({ hasText: /^3$/ }).waitFor();
    const oldRuntime = await page.evaluateHandle(() => window.__vornRuntime);
    await page.evaluate(() => { window.__marker = "set before the edit"; });
    const loadsBefore = loads;

    const text = `Home — swapped ${process.pid}-1`;
    timings.push(await editAndAwait(withHeading(text), text));

    assert.equal(await heading().textContent(), text);
    assert.equal(await page.evaluate(() => window.__marker), "set before the edit", "the document was not reloaded");
    assert.equal(loads, loadsBefore, "no navigation happened");
    assert.equal(await page.evaluate((old) => window.__vornRuntime !== old, oldRuntime), true, "a new client runs");
    assert.equal(await badge("Apples").textContent(), "3");
    assert.equal(await badge("Bananas").textContent(), "0");
    assert.equal(await page.getByText("Combined total:").locator("..").locator("strong").textContent(), "3");
    // The new client's listeners work, and the old one's are gone: one click, one step.
    await plus.click();
    await badge("Apples").filter({ hasText: /^4$/ }).waitFor();
    assert.deepEqual(ourErrors(page), []);
  });

  test("a broken build shows the compiler's message over the still-running page", async () => {
    const loadsBefore = loads;
    const broken = `${withHeading(`Home — swapped ${process.pid}-1`)}\nint hotswapBroken = ;\n`;
    saveAtomically(source, broken);
    await page.waitForFunction(() => document.querySelector("#__orvik_error pre")?.textContent.includes("hotswapBroken"),
      null, { timeout: rebuildPatience }).catch((e) => { throw new Error(`${e.message}${serverLog()}`); });

    const shown = await overlay().evaluate((el) => ({
      heading: el.firstChild.textContent,
      output: el.querySelector("pre").textContent,
      covers: (({ position, top, right, bottom, left }) => position === "fixed" &&
        [top, right, bottom, left].every((v) => v === "0px"))(getComputedStyle(el)),
    }));
    assert.equal(shown.heading, "⚠  orvik — build failed");
    assert.match(shown.output, /pages\.cpp:\d+:\d+: error:/, "the compiler's own diagnostic");
    // As the guide shows it: the path relative to the application's folder, the line marked.
    assert.match(shown.output, /(^|\n)app\/pages\.cpp:\d+:\d+: error:/, "the path relative to the app folder");
    assert.equal(await colourOf("error: expected expression"), "rgb(248, 113, 113)", "the error line is marked");
    assert.ok(shown.output.includes("hotswapBroken"), "it quotes the broken line");
    assert.ok(shown.covers, "the overlay covers the page");

    // Underneath, the old client still runs with its state (the overlay takes the pointer, so the
    // click is dispatched directly).
    assert.equal(await badge("Apples").textContent(), "4");
    await page.locator(".counter", { hasText: "Apples" }).getByRole("button", { name: "+", exact: true })
      .evaluate((b) => b.click());
    await badge("Apples").filter({ hasText: /^5$/ }).waitFor();
    assert.equal(loads, loadsBefore, "no navigation happened");
  });

  test("fixing the build removes the overlay and swaps the new client in, state kept", async () => {
    const loadsBefore = loads;
    const text = `Home — swapped ${process.pid}-2`;
    timings.push(await editAndAwait(withHeading(text), text));

    await overlay().waitFor({ state: "detached" });
    assert.equal(await heading().textContent(), text);
    assert.equal(await badge("Apples").textContent(), "5");
    assert.equal(await page.evaluate(() => window.__marker), "set before the edit");
    assert.equal(loads, loadsBefore, "no navigation happened");
    const log = server.output();
    assert.ok(log.includes("build failed"), `the failed build was logged${serverLog()}`);
    assert.ok(log.lastIndexOf("rebuild ok") > log.lastIndexOf("build failed"), `the last build was good${serverLog()}`);
    assert.deepEqual(ourErrors(page), []);
  });

  test("a new utility class arrives with the swap, without a moment unstyled, counters kept", async () => {
    const before = await page.evaluate(() => window.__sheetRemovals);
    const probe = () => page.locator("main h2 .hotswap-probe");
    const source = withHeading(`Home — swapped ${process.pid}-2`).replace(
      `Text("Home — swapped ${process.pid}-2")`,
      `Span(Attr("class", "hotswap-probe tracking-[0.321em]"), Text("Home — swapped ${process.pid}-2"))`);
    await editAndSwap(path.join(root, pageSource), source);
    await probe().waitFor();
    // 0.321em of the 24-pixel heading; the class did not exist in the stylesheet before the edit.
    await page.waitForFunction(() =>
      getComputedStyle(document.querySelector("main h2 .hotswap-probe")).letterSpacing === "7.704px");
    assert.equal(await badge("Apples").textContent(), "5");
    const sheets = await page.evaluate(() => ({
      removals: window.__sheetRemovals,
      gaps: window.__unstyledGaps,
      links: document.querySelectorAll('link[rel="stylesheet"]').length,
    }));
    assert.ok(sheets.removals > before, "the old stylesheet was replaced");
    assert.equal(sheets.gaps, 0, "a stylesheet was in force at every moment");
    assert.equal(sheets.links, 1, "one stylesheet link remains");
  });

  test("an edit of the entry stylesheet is swapped in, counters kept", async () => {
    const file = path.join(root, entryStylesheet);
    const css = fs.readFileSync(file, "utf8");
    assert.ok(css.includes("--radius-default: 0.5rem;"), `${entryStylesheet} still sets --radius-default`);
    const radius = () => page.locator(".counter").first().evaluate((el) => getComputedStyle(el).borderTopLeftRadius);
    assert.equal(await radius(), "8px");
    await editAndSwap(file, css.replace("--radius-default: 0.5rem;", "--radius-default: 0.75rem;"));
    await page.waitForFunction(() => getComputedStyle(document.querySelector(".counter")).borderTopLeftRadius === "12px");
    assert.equal(await badge("Apples").textContent(), "5");
    assert.equal(await page.evaluate(() => window.__unstyledGaps), 0);
  });

  test("a broken stylesheet shows the tool's error box in colour, with no escape character shown", async () => {
    const file = path.join(root, entryStylesheet);
    const css = fs.readFileSync(file, "utf8");
    const framesBefore = await page.evaluate(() => window.__frames.length);
    saveAtomically(file, `${css}\n.hotswap-broken { @apply no-such-utility; }\n`);
    await overlayHolds("no-such-utility");
    const frame = await page.evaluate((n) => window.__frames.slice(n).map((f) => f.data)
      .find((d) => d.includes('"error"') && d.includes("no-such-utility")), framesBefore);
    assert.ok(frame.includes("\\u001b[31mError:"), `the message keeps the tool's bytes: ${frame}`);
    const visible = await page.locator("#__orvik_error pre").evaluate((pre) => pre.innerText);
    assert.ok(!visible.includes("\u001b") && !visible.includes("[31m"), `no escape is shown:\n${visible}`);
    assert.match(visible, /Error: Cannot apply unknown utility class `no-such-utility`/);
    assert.equal(await colourOf("Error:"), "rgb(248, 113, 113)", "the tool's red");

    saveAtomically(file, css);
    await overlay().waitFor({ state: "detached", timeout: rebuildPatience });
    assert.equal(await badge("Apples").textContent(), "5");
  });

  // The steps run side by side: the client links while the stylesheet fails. Nothing of that
  // build may reach the web root; the whole next good build does.
  test("a failed stylesheet keeps the last good client and stylesheet served until a whole build succeeds", async () => {
    const cssFile = path.join(root, entryStylesheet);
    const css = fs.readFileSync(cssFile, "utf8");
    const servedStylesheet = async () => sha256(Buffer.from(await (await fetch(`${server.url}/app.css`)).arrayBuffer()));
    const failures = () => server.output().split("build failed: ").length - 1;
    await quiet();
    const goodClient = await servedClient();
    const goodStylesheet = await servedStylesheet();
    const headingBefore = await heading().textContent();

    saveAtomically(cssFile, `${css}\n.hotswap-broken { @apply hotswap-no-such-utility; }\n`);
    await overlayHolds("hotswap-no-such-utility");
    await quiet();
    // A page edit the client builds and links, in a build whose stylesheet still fails.
    const failed = failures();
    const text = `Home — swapped ${process.pid}-css`;
    saveAtomically(source, withHeading(text));
    await until("the build with the page edit failed", async () => failures() > failed);
    await quiet();
    assert.match(server.output().slice(-3000), /build step client: done in/, `the client built${serverLog()}`);
    assert.equal(await servedClient(), goodClient, "the served client is the last good one");
    assert.equal(await servedStylesheet(), goodStylesheet, "the served stylesheet is the last good one");
    assert.equal(await heading().textContent(), headingBefore, "nothing was swapped in");

    // The stylesheet mended: that build is whole, and brings the page edit with it.
    saveAtomically(cssFile, css);
    await page.waitForFunction((t) => document.querySelector("main h2")?.textContent === t, text,
      { timeout: rebuildPatience }).catch((e) => { throw new Error(`${e.message}${serverLog()}`); });
    await overlay().waitFor({ state: "detached" });
    assert.notEqual(await servedClient(), goodClient, "the new client is served");
    assert.equal(await badge("Apples").textContent(), "5");
  });

  test("a failed link keeps the last good app.wasm served", async () => {
    const good = await servedClient();
    const loadsBefore = loads;
    // Compiles, but cannot link: a declared function that nothing defines.
    const unlinkable = `${fs.readFileSync(source, "utf8")}\nvoid hotswapUndefined();\nint hotswapLinkProbe = (hotswapUndefined(), 0);\n`;
    saveAtomically(source, unlinkable);
    await overlayHolds("undefined symbol");
    assert.match(await page.locator("#__orvik_error pre").textContent(), /hotswapUndefined/);
    assert.equal(await servedClient(), good, "the served client is the one from before the failed link");
    // A page loaded now still gets a working client.
    const fresh = await newPage(browser);
    await fresh.goto(server.url + "/");
    await clientStarted(fresh);
    await fresh.close();
    assert.equal(loads, loadsBefore, "no navigation happened");
  });

  test("a trap in a handler shows in the overlay with the function's name, and the page offers a reload", async () => {
    const text = `Home — swapped ${process.pid}-3`;
    const trapping = withHeading(text)
      .replace(plusHandler, ".OnClick = [count] { hotswapFault(count->Get()); }")
      .replace("Node Counter(", "[[gnu::noinline]] void hotswapFault(int64_t n) {\n  if (n >= 0) __builtin_trap();\n}\n\nNode Counter(");
    assert.ok(trapping.includes("hotswapFault(count->Get())"), `${pageSource} still has the counter's "+" handler`);
    timings.push(await editAndAwait(trapping, text));
    await overlay().waitFor({ state: "detached" });

    await page.locator(".counter", { hasText: "Apples" }).getByRole("button", { name: "+", exact: true }).click();
    await page.waitForFunction(() => document.querySelector("#__orvik_error pre")?.textContent.includes("hotswapFault"));
    const shown = await overlay().evaluate((el) => ({ heading: el.firstChild.textContent, output: el.querySelector("pre").textContent }));
    assert.equal(shown.heading, "⚠  orvik — client stopped");
    assert.match(shown.output, /vorn_event/, "it names the export the fault happened in");
    assert.match(shown.output, /RuntimeError/);

    const loadsBefore = loads;
    await Promise.all([page.waitForEvent("load"), overlay().getByRole("button", { name: "Reload page" }).click()]);
    assert.equal(loads, loadsBefore + 1, "the button reloads the page");
    await clientStarted(page);
  });

  test("a client that faults while it starts shows in the overlay instead of reloading", async () => {
    await page.waitForFunction(() => window.__sockets.some((s) => new URL(s.url).pathname === "/livereload" && s.readyState === 1));
    const loadsBefore = loads;
    // A static initialiser runs when the new module starts, before any page exists. The
    // client's alone: a server program that faults at start is a failed build, never swapped in.
    saveAtomically(source, `${fs.readFileSync(source, "utf8")}\n#ifdef __wasm__\nstatic const int hotswapStartFault = (__builtin_trap(), 0);\n#endif\n`);
    await overlayHolds("RuntimeError");
    const shown = await overlay().evaluate((el) => ({ heading: el.firstChild.textContent, output: el.querySelector("pre").textContent }));
    assert.equal(shown.heading, "⚠  orvik — client stopped");
    assert.match(shown.output, /fault in start/);
    assert.match(shown.output, /pages\.cpp/, "the stack names the source's initialiser");
    assert.equal(loads, loadsBefore, "no reload into the same fault");
  });

  // The full-stack loop: server code follows the sources too.

  const servedHeading = `Home — served ${process.pid}`;

  test("GET / serves an edited home heading once the rebuilt server has taken over", async () => {
    const switches = servings();
    saveAtomically(source, withHeading(servedHeading));
    await until("GET / serves the new heading", async () => (await fetchText("/")).includes(servedHeading));
    assert.ok(servings() > switches, `the rebuilt server program took over${serverLog()}`);
    // The page the earlier tests left faulted: a fresh one shows the server's markup taken over.
    await page.goto(server.url + "/");
    await clientStarted(page);
    assert.equal(await heading().textContent(), servedHeading);
  });

  // The server page's heading (rendered on both sides) and the server counter's label (the
  // server's alone) in one save: both halves change.
  const serverLabel = 'Text("Server counter: ")';
  const headingAt = /(Attr\("class", "text-2xl font-semibold tracking-tight text-text-heading"\), Text\(")[^"]*("\))/;
  const labelAt = /(Span\(Attr\("class", "text-neutral-700"\), Text\(")[^"]*("\))/;
  const withServerEdits = (text, heading, label) => {
    assert.match(text, headingAt, `${counterSource} still has the page heading`);
    assert.match(text, labelAt, `${counterSource} still has the label`);
    return text.replace(headingAt, `$1${heading}$2`).replace(labelAt, `$1${label}$2`);
  };
  const mainText = () => page.locator("main").textContent();
  const serverPlus = () => page.locator("main").getByRole("button", { name: "+", exact: true });

  test("a server-only edit appears in the open page without a click or reload, state kept", async () => {
    // The faults of the earlier tests are in this page's log already: only new ones count.
    const errorsBefore = ourErrors(page).length;
    await page.goto(server.url + "/server");
    await clientStarted(page);
    const loadsBefore = loads;
    await page.locator("main").getByText("Server counter:").waitFor();
    await serverPlus().click();
    await page.locator("main .badge").filter({ hasText: /^1$/ }).waitFor();

    const file = path.join(root, counterSource);
    const original = fs.readFileSync(file, "utf8");
    assert.ok(original.includes(serverLabel), `${counterSource} still holds the label`);
    const label = `Clicks on the server ${process.pid}: `;
    const switches = servings();
    saveAtomically(file, original.replace(serverLabel, `Text("${label}")`));
    // No click: the page fetches its server components again once the new server answers.
    await page.locator("main").getByText(label.trim()).waitFor({ timeout: rebuildPatience })
      .catch((e) => { throw new Error(`${e.message}${serverLog()}`); });
    assert.ok(servings() > switches, `the rebuilt server program took over${serverLog()}`);
    assert.equal(await page.locator("main .badge").textContent(), "1", "the component's state was carried");
    await serverPlus().click();
    await page.locator("main .badge").filter({ hasText: /^2$/ }).waitFor();
    assert.equal(loads, loadsBefore, "no navigation happened");
    assert.deepEqual(ourErrors(page).slice(errorsBefore), []);
  });

  test("a save that changes both halves shows no mix once its last step is done", async () => {
    await quiet();
    const file = path.join(root, counterSource);
    const heading = `Server side ${process.pid}`;
    const label = `Both halves ${process.pid}: `;
    const switches = servings();
    saveAtomically(file, withServerEdits(fs.readFileSync(file, "utf8"), heading, label));
    await until("the rebuilt server took over", () => servings() > switches);
    await quiet();
    // The last step is done: the client's heading and the server's label are both the new ones.
    const text = await mainText();
    assert.ok(text.includes(heading), `the new client runs: ${text}`);
    assert.ok(text.includes(label.trim()), `the new server's component is shown: ${text}`);
    assert.equal(await overlay().count(), 0);
  });

  test("reloading while the server step runs gets a page the final client agrees with", async () => {
    await quiet();
    const file = path.join(root, counterSource);
    const heading = `Reloaded side ${process.pid}`;
    const label = `Reloaded halves ${process.pid}: `;
    const switches = servings();
    const logFrom = server.output().length;
    saveAtomically(file, withServerEdits(fs.readFileSync(file, "utf8"), heading, label));
    // The client part is done (its step line), the server part still builds: reload now.
    await until("the client step ended", async () => /build step client: /.test(server.output().slice(logFrom)));
    const loadsBefore = loads;
    await page.reload();
    await clientStarted(page);
    await until("the rebuilt server took over", () => servings() > switches);
    await quiet();
    const text = await mainText();
    assert.ok(text.includes(heading), `the new client runs: ${text}`);
    assert.ok(text.includes(label.trim()), `its server component is the new server's: ${text}`);
    assert.ok(!text.includes("Both halves"), `nothing of the older server stays: ${text}`);
    assert.equal(loads, loadsBefore + 1, "one page load: the reload");
    assert.equal(await overlay().count(), 0);
  });

  test("a page in a new file is built, routed and served, with no build file touched", async () => {
    const text = `Hello from a new file ${process.pid}`;
    const switches = servings();
    saveAtomically(path.join(root, newPageSource), `#include "cmd/examples/pellix/app/deps.hpp"
#include "vdom/tags.hpp"

namespace app {

using namespace vorn::vdom;

// vorn:page path=/hello layout=app order=7 static
PageRender HelloPage(Deps d) {
  return []() -> Node { return Div(H2(Text("${text}"))); };
}

}  // namespace app
`);
    await until("the server renders /hello", async () => servings() > switches && (await fetchText("/hello")).includes(text));
    // One build (the route table the build rewrote is no save), and no build runs now.
    await quiet();
    assert.equal(servings(), switches + 1, `one handover${serverLog()}`);
    // A page loaded from the new server, within the time it tells reconnecting pages to swap:
    // it has the new client already, and is not swapped.
    const other = await newPage(browser);
    await other.addInitScript(trackSockets);
    await other.goto(server.url + "/hello");
    await clientStarted(other);
    await other.locator("main h2").filter({ hasText: text }).waitFor();
    await other.waitForFunction(() => window.__sockets.some((s) => new URL(s.url).pathname === "/livereload" && s.readyState === 1));
    const started = await other.evaluateHandle(() => window.__vornRuntime);
    // A swap on joining is sent with the socket's handshake: it would be here by now.
    await new Promise((r) => setTimeout(r, 300));
    assert.deepEqual(await other.evaluate(() => window.__frames.map((f) => f.data)), [], "nothing said to the fresh page");
    assert.ok(await other.evaluate((o) => window.__vornRuntime === o, started), "the fresh page runs the client it loaded");
    assert.deepEqual(ourErrors(other), []);
    await other.close();
  });

  test("a broken server build shows in the overlay and the old server keeps serving", async () => {
    const file = path.join(root, apiSource);
    const original = fs.readFileSync(file, "utf8");
    await quiet();
    saveAtomically(file, `${original}\nint fullstackBroken = ;\n`);
    await page.waitForFunction(() => document.querySelector("#__orvik_error pre")?.textContent.includes("fullstackBroken"),
      null, { timeout: rebuildPatience }).catch((e) => { throw new Error(`${e.message}${serverLog()}`); });
    const output = await overlay().locator("pre").textContent();
    assert.match(output, /api\.cpp:\d+:\d+: error:/, "the server build's own diagnostic");
    assert.ok((await fetchText("/")).includes(servedHeading), "the old server still answers");
    // A build an earlier step set off may still hand over meanwhile (the server step logs only
    // when it ends); what matters is that this build's server step is the newest and failed.
    const serverSteps = server.output().match(/build step server: [a-z ]+/g) || [];
    assert.match(serverSteps[serverSteps.length - 1] || "", /failed after/, `the server step failed${serverLog()}`);

    saveAtomically(file, original);
    await overlay().waitFor({ state: "detached", timeout: rebuildPatience });
  });
});
