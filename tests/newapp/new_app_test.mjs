// scripts/new-app as a new user runs it: an application created in a temporary folder outside
// the repository, built from nothing and served by its own `./dev`, then driven in headless
// Chromium. Its counter counts, an edit of its page is swapped in with the count kept, its
// server component answers through "POST /rsc", its state carried by the browser, and its list
// and item pages route by path parameter, query and title.
//
//   node tests/newapp/new_app_test.mjs
//
// The time from new-app to the first served page is printed, never asserted.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { atExit, clientStarted, killAndRemove, launch, newPage, ourErrors, repoRoot, startPellix, tempDir } from "../browser/harness.mjs";

// Cold builds of the framework's packages on a loaded 2-core machine: minutes. These bound
// waits only.
const buildPatience = 25 * 60 * 1000;
const rebuildPatience = 5 * 60 * 1000;

let work = null;
let server = null;
let browser = null;

function cleanUp() {
  killAndRemove(server, work);
  work = null;
}
atExit(cleanUp);

// Replaces a file in one step, as editors save, so no poll sees it half written.
function saveAtomically(file, content) {
  fs.writeFileSync(`${file}.saving`, content);
  fs.renameSync(`${file}.saving`, file);
}

describe("scripts/new-app refuses what it cannot make", () => {
  test("a folder in use, a taken name, bad usage: a clear error and nothing written", () => {
    const dir = tempDir("vorn-new-app-refused-");
    try {
      fs.writeFileSync(path.join(dir, "keep.txt"), "mine");
      const cases = [
        { args: [dir], status: 1, says: "exists and is not empty" },
        { args: [path.join(dir, "vorn")], status: 1, says: "is taken" },
        { args: ["--name", "pellix", path.join(dir, "x")], status: 1, says: "is taken" },
        { args: [], status: 2, says: "usage: scripts/new-app" },
        { args: ["--nope", path.join(dir, "y")], status: 2, says: "unknown option --nope" },
        { args: [path.join(dir, "a"), path.join(dir, "b")], status: 2, says: "usage: scripts/new-app" },
      ];
      for (const c of cases) {
        const r = spawnSync(path.join(repoRoot, "scripts/new-app"), c.args, { encoding: "utf8" });
        assert.equal(r.status, c.status, `${c.args.join(" ")}: ${r.stderr}`);
        assert.ok(r.stderr.includes(c.says), `${c.args.join(" ")}: ${r.stderr}`);
      }
      assert.deepEqual(fs.readdirSync(dir), ["keep.txt"]);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });

  // Each of these ends or changes a CMake, ninja or shell word (the app's path is in its build
  // files, commands and source globs): refused before anything is written, anywhere in the path.
  test("a path a build cannot take: the character is named, nothing written", () => {
    const dir = tempDir("vorn-new-app-path-");
    try {
      const cases = [
        { name: "semi;colon", says: '";"' },
        { name: 'say"hi', says: "'\"'" },
        { name: "it's", says: `"'"` },
        { name: "cost$5", says: '"$"' },
        { name: "tick`x", says: '"`"' },
        { name: "back\\slash", says: '"\\"' },
        { name: "two words", says: "a space" },
        { name: "new\nline", says: "a line feed" },
        { name: "tab\tbed", says: "a tab" },
        { name: "a[1]", says: '"["' },
        { name: "star*", says: '"*"' },
        { name: "my projects/app", says: "a space" },  // the folder above it, made by new-app
      ];
      for (const c of cases) {
        const target = path.join(dir, c.name);
        const r = spawnSync(path.join(repoRoot, "scripts/new-app"), [target], { encoding: "utf8" });
        assert.equal(r.status, 1, `${JSON.stringify(c.name)}: ${r.stderr}`);
        assert.ok(r.stderr.includes(`cannot hold ${c.says}`), `${JSON.stringify(c.name)}: ${r.stderr}`);
        assert.deepEqual(fs.readdirSync(dir), [], `${JSON.stringify(c.name)} left nothing behind`);
      }
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });

  // A write that fails after others succeeded (here: the file size limit stops the copy of the
  // boot script, the last file written) leaves nothing of the app: a folder new-app made is
  // removed, an empty one that was there stays, empty.
  test("a failure while writing removes what was written", () => {
    const dir = tempDir("vorn-new-app-half-");
    try {
      fs.mkdirSync(path.join(dir, "was-empty"));
      for (const [name, left] of [["new-folder", ["was-empty"]], ["was-empty", ["was-empty"]]]) {
        const target = path.join(dir, name);
        const r = spawnSync("bash", ["-c", 'ulimit -f 6 && exec "$0" "$@"', path.join(repoRoot, "scripts/new-app"), target],
          { encoding: "utf8" });
        assert.notEqual(r.status, 0, `${name}: ${r.stderr}`);
        assert.deepEqual(fs.readdirSync(dir).sort(), left, `${name}: ${r.stderr}`);
        assert.deepEqual(fs.readdirSync(path.join(dir, "was-empty")), [], `${name}: ${r.stderr}`);
      }
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});

describe("an application made by scripts/new-app", () => {
  let app, page, loads = 0;
  const heading = () => page.locator("main h2").first();
  const badge = (cls) => page.locator(`.${cls} .badge`);
  const plus = (cls) => page.locator(`.${cls}`).getByRole("button", { name: "+", exact: true });
  const serverLog = () => `\n--- dev output ---\n${server.output().slice(-4000)}`;

  before(async () => {
    work = tempDir("vorn-new-app-");
    assert.ok(path.relative(repoRoot, work).startsWith(".."), "the app is made outside the repository");
    app = path.join(work, "My-Shop");
    const started = Date.now();
    const made = spawnSync(path.join(repoRoot, "scripts/new-app"), [app], { encoding: "utf8" });
    assert.equal(made.status, 0, `new-app failed:\n${made.stdout}${made.stderr}`);
    assert.ok(fs.existsSync(path.join(app, ".gitignore")));
    // The name became an identifier, the template's placeholders are all filled.
    const cmake = fs.readFileSync(path.join(app, "CMakeLists.txt"), "utf8");
    assert.match(cmake, /project\(my_shop /);
    for (const f of ["CMakeLists.txt", "css/app.css", "server/main.cpp", "app/home.cpp", "dev", "release"])
      assert.ok(!fs.readFileSync(path.join(app, f), "utf8").includes("@"+"NAME@"), `${f} is filled in`);

    // Its one command, as a user runs it (options pass through to the server).
    server = await startPellix(path.join(app, "dev"), app, { watch: true, wait: buildPatience });
    console.log(`new-app to a served page: ${((Date.now() - started) / 1000).toFixed(1)} s`);
    browser = await launch();
    page = await newPage(browser);
    page.on("framenavigated", (f) => { if (f === page.mainFrame()) loads++; });
    // An edit made before the live-reload socket is open would be announced to nobody.
    await page.addInitScript(() => {
      const Native = window.WebSocket;
      window.__sockets = [];
      window.WebSocket = function (url, protocols) {
        const ws = protocols === undefined ? new Native(url) : new Native(url, protocols);
        window.__sockets.push(ws);
        return ws;
      };
      window.WebSocket.prototype = Native.prototype;
      for (const k of ["CONNECTING", "OPEN", "CLOSING", "CLOSED"]) window.WebSocket[k] = Native[k];
    });
    await page.goto(server.url + "/");
    await clientStarted(page);
    await page.waitForFunction(() => window.__sockets.some((s) => new URL(s.url).pathname === "/livereload" && s.readyState === 1));
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
    cleanUp();
  });

  test("its page is served rendered, styled, and taken over by its client", async () => {
    const html = await (await fetch(server.url + "/")).text();
    assert.ok(html.includes("<title>my_shop</title>"));
    assert.ok(html.includes("Hello from my_shop"), "the page is rendered on the server");
    const css = await fetch(server.url + "/app.css");
    assert.equal(css.status, 200);
    assert.ok((await css.text()).includes("--color-primary"), "the stylesheet carries the theme tokens");
    for (let i = 1; i <= 2; i++) {
      await plus("counter").click();
      await badge("counter").filter({ hasText: new RegExp(`^${i}$`) }).waitFor();
    }
    assert.deepEqual(ourErrors(page), []);
  });

  test("its server component counts on the server, its state carried by the browser", async () => {
    await badge("server-counter").filter({ hasText: /^0$/ }).waitFor();
    const posted = [];
    page.on("request", (r) => { if (r.method() === "POST" && r.url().endsWith("/rsc")) posted.push(r.url()); });
    for (let i = 1; i <= 3; i++) {
      await plus("server-counter").click();
      await badge("server-counter").filter({ hasText: new RegExp(`^${i}$`) }).waitFor();
    }
    assert.ok(posted.length >= 3, `each click went to the server (${posted.length} posts)`);
    assert.equal(await badge("counter").textContent(), "2", "the browser's own counter is untouched");
  });

  test("an edit of its page is swapped in without a page load, counts kept", async () => {
    const source = path.join(app, "app/home.cpp");
    const original = fs.readFileSync(source, "utf8");
    assert.ok(original.includes('"Hello from my_shop"'));
    const text = `Hello, edited ${process.pid}`;
    const loadsBefore = loads;
    await page.evaluate(() => { window.__marker = "before the edit"; });
    saveAtomically(source, original.replace('"Hello from my_shop"', `"${text}"`));
    await page.waitForFunction((t) => document.querySelector("main h2")?.textContent === t, text,
      { timeout: rebuildPatience }).catch((e) => { throw new Error(`${e.message}${serverLog()}`); });

    assert.equal(await heading().textContent(), text);
    assert.equal(await page.evaluate(() => window.__marker), "before the edit", "the document was not reloaded");
    assert.equal(loads, loadsBefore, "no navigation happened");
    assert.equal(await badge("counter").textContent(), "2");
    assert.equal(await badge("server-counter").textContent(), "3");
    // Both keep counting from where they were.
    await plus("counter").click();
    await badge("counter").filter({ hasText: /^3$/ }).waitFor();
    await plus("server-counter").click();
    await badge("server-counter").filter({ hasText: /^4$/ }).waitFor();
    assert.deepEqual(ourErrors(page), []);
  });

  test("an edit of its server component is served by the rebuilt server, count kept", async () => {
    const source = path.join(app, "app/server_counter.cpp");
    const original = fs.readFileSync(source, "utf8");
    assert.ok(original.includes('"Counted on the server: "'));
    const label = `Counted by the new server ${process.pid}: `;
    const loadsBefore = loads;
    await page.evaluate(() => { window.__clientBefore = window.__vornRuntime; });
    saveAtomically(source, original.replace('"Counted on the server: "', `"${label}"`));
    // "/" is rendered by the server itself, so its HTML says when the rebuilt program serves. A
    // poll may meet the handover (the old program closes its idle keep-alive connections): a
    // failed request counts as not yet.
    const deadline = Date.now() + rebuildPatience;
    for (;;) {
      const html = await fetch(server.url + "/")
        .then((r) => r.text())
        .catch(() => "");
      if (html.includes(label)) break;
      if (Date.now() > deadline) throw new Error(`the rebuilt server never served the new label${serverLog()}`);
      await new Promise((r) => setTimeout(r, 200));
    }
    // The same build swaps a new client into the page: the reload is announced as the server
    // hands over, so the client is fetched and compiled while the new program starts, and the
    // swap can come after the new label is served. Awaited here, or it lands among a later
    // test's steps (the list's typed filter), and a swap that failed into a page load would be
    // blamed on that test.
    await page.waitForFunction(() => window.__vornRuntime !== window.__clientBefore, null,
      { timeout: rebuildPatience }).catch((e) => { throw new Error(`${e.message}${serverLog()}`); });
    // The open page's next click reaches the new program, with the state the page kept.
    await plus("server-counter").click();
    await page.locator(".server-counter", { hasText: label }).locator(".badge").filter({ hasText: /^5$/ }).waitFor();
    assert.equal(loads, loadsBefore, "no navigation happened");
    assert.equal(await badge("counter").textContent(), "3");
    assert.deepEqual(ourErrors(page), []);
  });

  test("its list and item pages route by path parameter, query and title, on the server and in the browser", async () => {
    // The server: a parameter page rendered with its value escaped and its title, an unknown
    // path with the app's not-found page and 404, and the home page, which has no title, with
    // the document's own.
    const get = async (p) => {
      const r = await fetch(server.url + p);
      return { status: r.status, cache: r.headers.get("cache-control"), html: await r.text() };
    };
    let r = await get("/items/2");
    assert.equal(r.status, 200);
    assert.ok(r.html.includes('<title data-vorn-title="my_shop">Item 2</title>'), r.html.slice(0, 400));
    assert.ok(r.html.includes(">Item 2</h2>") && r.html.includes("Lantern"), "the item page is rendered");
    r = await get("/items/%3Cb%3Ex");
    assert.ok(r.html.includes("<title data-vorn-title=\"my_shop\">Item &lt;b&gt;x</title>"), r.html.slice(0, 400));
    assert.ok(r.html.includes(">Item &lt;b&gt;x</h2>") && !r.html.includes("<b>x"), "the parameter is escaped");
    r = await get("/no/such/page");
    assert.equal(r.status, 404);
    assert.equal(r.cache, "no-store");
    assert.ok(r.html.includes('<title data-vorn-title="my_shop">Page not found</title>'));
    assert.ok(r.html.includes("Nothing lives at /no/such/page."));
    assert.ok((await get("/")).html.includes("<title>my_shop</title>"));

    // The browser: from the list to two items and back, by links and by history.
    const loadsBefore = loads;
    await page.evaluate(() => { window.__marker = "routing"; });
    const h2 = () => heading().textContent();
    const at = async (pathAndQuery, title, text) => {
      await page.waitForFunction(([p, t]) => location.pathname + location.search === p && document.title === t,
        [pathAndQuery, title]);
      assert.equal(await h2(), text);
    };
    await page.locator("nav").getByRole("link", { name: "Items", exact: true }).click();
    await at("/items", "Items", "Items");
    await page.locator(".items input").fill("a");
    await page.waitForFunction(() => document.querySelectorAll(".items li").length === 2);
    assert.deepEqual(await page.locator(".items li").allTextContents(), ["Compass", "Lantern"]);
    await page.getByRole("link", { name: "Compass" }).click();
    await at("/items/1", "Item 1", "Item 1");
    assert.equal(await page.locator(".item-name").textContent(), "Compass");
    await page.getByRole("link", { name: "History" }).click();
    // The title stays, so the tab's own text says when the page was drawn.
    await page.waitForFunction(() => document.querySelector(".item-tab")?.textContent === "No changes yet.");
    await at("/items/1?tab=history", "Item 1", "Item 1");
    // Another query of the same page is no new page: focus stays on the tab link that asked for it.
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), "History");
    await page.getByRole("link", { name: "← All items" }).click();
    await at("/items", "Items", "Items");
    assert.equal(await page.locator(".items input").inputValue(), "a", "the list kept its filter");
    assert.deepEqual(await page.locator(".items li").allTextContents(), ["Compass", "Lantern"]);
    await page.getByRole("link", { name: "Lantern" }).click();
    await at("/items/2", "Item 2", "Item 2");
    assert.equal(await page.locator(".item-name").textContent(), "Lantern");

    await page.goBack();
    await at("/items", "Items", "Items");
    await page.goBack();
    await at("/items/1?tab=history", "Item 1", "Item 1");
    assert.equal(await page.locator(".item-tab").textContent(), "No changes yet.");
    await page.goForward();
    await at("/items", "Items", "Items");
    await page.goForward();
    await at("/items/2", "Item 2", "Item 2");
    assert.equal(await page.locator(".item-name").textContent(), "Lantern");

    // The item page's own state: kept across a hot swap while it is shown, fresh on a new visit.
    for (let i = 1; i <= 2; i++) {
      await plus("basket").click();
      await badge("basket").filter({ hasText: new RegExp(`^${i}$`) }).waitFor();
    }
    const source = path.join(app, "app/items.cpp");
    const original = fs.readFileSync(source, "utf8");
    const note = `Lights the way, edited ${process.pid}.`;
    saveAtomically(source, original.replace('"Lights the way after dark."', `"${note}"`));
    await page.waitForFunction((t) => document.querySelector(".item-tab")?.textContent === t, note,
      { timeout: rebuildPatience }).catch((e) => { throw new Error(`${e.message}${serverLog()}`); });
    assert.equal(await badge("basket").textContent(), "2", "the shown item page kept its state");
    await page.getByRole("link", { name: "← All items" }).click();
    await at("/items", "Items", "Items");
    assert.equal(await page.locator(".items input").inputValue(), "a", "the list kept its filter across the swap");
    await page.getByRole("link", { name: "Lantern" }).click();
    await at("/items/2", "Item 2", "Item 2");
    assert.equal(await badge("basket").textContent(), "0", "a new visit builds the page afresh");

    // An unknown path, reached by the client, shows the not-found page; Home gives the document
    // its own title back.
    await page.evaluate(() => {
      history.pushState(null, "", "/gone");
      dispatchEvent(new PopStateEvent("popstate"));
    });
    await at("/gone", "Page not found", "Page not found");
    await page.locator("nav").getByRole("link", { name: "Home", exact: true }).click();
    await page.waitForFunction(() => location.pathname === "/" && document.title === "my_shop");
    assert.equal(await page.evaluate(() => window.__marker), "routing", "the document was never reloaded");
    assert.ok(loads >= loadsBefore);
    assert.equal(await badge("counter").textContent(), "3", "home kept its count");

    // A fresh load of an unknown path: the server's not-found page, taken over by the client.
    const fresh = await newPage(browser);
    const answer = await fresh.goto(server.url + "/items/1/2");
    assert.equal(answer.status(), 404);
    await clientStarted(fresh);
    assert.equal(await fresh.title(), "Page not found");
    assert.equal(await fresh.locator("main h2").textContent(), "Page not found");
    await fresh.getByRole("link", { name: "Back to the start" }).click();
    await fresh.waitForFunction(() => location.pathname === "/" && document.title === "my_shop");
    assert.deepEqual(ourErrors(fresh), []);
    await fresh.close();
    assert.deepEqual(ourErrors(page), []);
  });

  test("its release build is served by the server alone, without watch mode", async () => {
    const started = Date.now();
    const made = spawnSync(path.join(app, "release"), [], { cwd: app, encoding: "utf8", timeout: buildPatience });
    assert.equal(made.status, 0, `release failed:\n${made.stdout}${made.stderr}`);
    console.log(`release build: ${((Date.now() - started) / 1000).toFixed(1)} s; ${made.stderr.trim().split("\n").at(-2)}`);
    const dist = path.join(app, "dist");
    const devWasm = fs.statSync(path.join(app, "wwwroot/app.wasm")).size;
    const wasm = fs.statSync(path.join(dist, "wwwroot/app.wasm")).size;
    assert.ok(wasm <= devWasm, `the release client (${wasm} bytes) is no larger than the dev one (${devWasm})`);

    const released = await startPellix(path.join(dist, "my_shop"), dist);
    try {
      const html = await (await fetch(released.url + "/")).text();
      assert.ok(html.includes("Hello from my_shop") || html.includes("Hello, edited"), "the page is rendered");
      assert.ok(!html.includes("livereload"), "no live reload without watch mode");
      const live = await newPage(browser);
      await live.goto(released.url + "/");
      await clientStarted(live);
      await live.locator(".server-counter").getByRole("button", { name: "+", exact: true }).click();
      await live.locator(".server-counter .badge").filter({ hasText: /^1$/ }).waitFor();
      assert.deepEqual(ourErrors(live), []);
      await live.close();
    } finally {
      await released.stop();
    }
  });
});
