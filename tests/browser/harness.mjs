// Shared pieces of the browser tests: headless Chromium through playwright-core (and Firefox
// through puppeteer-core over WebDriver BiDi for the tests that run in both), free loopback
// ports, a tiny static server, the real pellix server as a child process, and node marking
// (to prove that a client took the server's DOM nodes over instead of redrawing them).
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { createRequire } from "node:module";
import fs from "node:fs";
import http from "node:http";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const require = createRequire(path.join(repoRoot, "package.json"));
const { chromium } = require("playwright-core");

// Generous, never part of what a test asserts: a loaded 2-core machine can be slow.
export const patience = 30000;

function findChromium() {
  if (process.env.VORN_CHROMIUM) return process.env.VORN_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
      const p = path.join(dir, name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch {}
    }
  }
  throw new Error("no chromium on PATH (Debian: chromium)");
}

// `extraArgs`: further Chromium switches (a host resolver rule, say).
export async function launch(extraArgs = []) {
  const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", ...extraArgs];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return chromium.launch({ executablePath: findChromium(), args, headless: true, timeout: patience });
}

function findFirefox() {
  if (process.env.VORN_FIREFOX) return process.env.VORN_FIREFOX;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["firefox-esr", "firefox"]) {
      const p = path.join(dir, name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch {}
    }
  }
  throw new Error("no firefox-esr on PATH (Debian: firefox-esr)");
}

// Debian's Firefox, driven by puppeteer-core over WebDriver BiDi (puppeteer-core downloads no
// browser of its own). Requests that would leave the machine go to a proxy that is not there and
// fail at once, the same on every machine, online or not; loopback is never proxied.
export async function launchFirefox() {
  const puppeteer = require("puppeteer-core");
  return puppeteer.launch({
    browser: "firefox", protocol: "webDriverBiDi", executablePath: findFirefox(), headless: true, timeout: patience,
    extraPrefsFirefox: {
      "network.proxy.type": 1,
      "network.proxy.http": "127.0.0.1", "network.proxy.http_port": 9,
      "network.proxy.ssl": "127.0.0.1", "network.proxy.ssl_port": 9,
    },
  });
}

// A page that records console errors and uncaught exceptions, so each test can assert on them.
// It serves a Firefox from launchFirefox too: puppeteer's page API has the same calls here.
export async function newPage(browser) {
  const page = await browser.newPage();
  page.setDefaultTimeout(patience);
  page.errors = [];
  page.logs = [];
  page.on("console", (m) => {
    page.logs.push(`${m.type()}: ${m.text()}`);
    if (m.type() === "error") page.errors.push(m.text());
  });
  page.on("pageerror", (e) => page.errors.push(`uncaught: ${e.message}`));
  return page;
}

// The page's own console errors: the browser's network log lines are not the client's
// (Chromium: "Failed to load resource: ..."; Firefox: "Loading failed for ...", "Cross-Origin
// Request Blocked: ..." and, for a socket, "Firefox can't establish a connection ...", which
// WebDriver BiDi reports as script errors, so they arrive as "uncaught: ...").
const browserNoise = [/^Failed to load resource/, /^(uncaught: )?Loading failed for /,
  /^(uncaught: )?Cross-Origin Request Blocked: /, /^(uncaught: )?Firefox can.t establish a connection to the server at /];
export const ourErrors = (page) => page.errors.filter((e) => !browserNoise.some((re) => re.test(e)));

export function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.unref();
    s.on("error", reject);
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

const mimeTypes = { ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm", ".css": "text/css" };

// Serves dir's files (index.html for "/" and any unknown path), plus handlers by "METHOD /path".
export async function serveStatic(dir, handlers = {}) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://x");
    const h = handlers[`${req.method} ${url.pathname}`];
    if (h) {
      const chunks = [];
      req.on("data", (c) => chunks.push(c));
      req.on("end", () => h(req, res, Buffer.concat(chunks)));
      return;
    }
    let file = path.join(dir, path.normalize(url.pathname).replace(/^([/\\])+/, ""));
    if (!file.startsWith(dir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      if (path.extname(url.pathname)) {
        res.writeHead(404, { "Content-Type": "text/plain" });
        res.end("404 page not found\n");
        return;
      }
      file = path.join(dir, "index.html");
    }
    res.writeHead(200, { "Content-Type": mimeTypes[path.extname(file)] || "application/octet-stream",
      "Cache-Control": "no-store" });
    res.end(fs.readFileSync(file));
  });
  const port = await freePort();
  await new Promise((r) => server.listen(port, "127.0.0.1", r));
  return {
    url: `http://127.0.0.1:${port}`,
    close: () => new Promise((r) => server.close(r)),
    // fn(req, socket, head) for each upgrade request (a WebSocket), as node's http server gives it.
    onUpgrade: (fn) => server.on("upgrade", fn),
  };
}

// Whether a child process has ended, by exiting or by a signal (a stopped server ends by the
// signal that stopped it: exitCode then stays null).
export const ended = (child) => child.exitCode !== null || child.signalCode !== null;

// Starts the pellix server from its example folder (cwd) on a free port, without watch mode
// unless asked. In watch mode it runs its first build before it listens, so `wait` (how long
// to wait for the first answer) may need to be longer.
export async function startPellix(binary, cwd, { watch = false, wait = patience } = {}) {
  const port = await freePort();
  const args = [`-addr=127.0.0.1:${port}`];
  if (!watch) args.push("-watch=false");
  const child = spawn(binary, args, { cwd, stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  let spawnError = null;
  child.on("error", (e) => { spawnError = e; });
  child.stdout.on("data", (d) => { output += d; });
  child.stderr.on("data", (d) => { output += d; });
  const url = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + wait;
  for (;;) {
    if (spawnError) throw new Error(`pellix could not be started: ${spawnError.message}`);
    if (ended(child)) throw new Error(`pellix exited with ${child.exitCode ?? child.signalCode}:\n${output}`);
    try {
      const r = await fetch(url + "/");
      if (r.ok) break;
    } catch {}
    if (Date.now() > deadline) {
      child.kill();
      throw new Error(`pellix did not answer on ${url}:\n${output}`);
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  return {
    child,
    url,
    output: () => output,
    stop: () => new Promise((r) => {
      if (ended(child)) return r();
      child.on("exit", r);
      child.kill();
    }),
  };
}

// Installs a script that, once the server's markup under #app is all there and before the
// client starts, tags every node under #app with its position: at DOMContentLoaded, or, when the
// client is quicker (its module preloaded with the page), at the moment the boot script publishes
// the runtime it is about to start (the boot script runs after #app is parsed). `marksKept(page)`
// later counts how many of those nodes are still in the document under #app, and how many were
// tagged.
export async function markServerNodes(page) {
  await page.addInitScript(() => {
    let runtime;
    const mark = () => {
      if (window.__marked) return;
      const app = document.getElementById("app");
      window.__marked = [];
      window.__startedBeforeMarking = !!runtime;
      if (!app) return;
      const walk = (n) => {
        for (let c = n.firstChild; c; c = c.nextSibling) {
          window.__marked.push(c);
          walk(c);
        }
      };
      walk(app);
      window.__appChildren = Array.from(app.childNodes);
    };
    Object.defineProperty(window, "__vornRuntime", {
      configurable: true,
      get: () => runtime,
      set: (rt) => {
        mark();
        runtime = rt;
      },
    });
    document.addEventListener("DOMContentLoaded", mark);
  });
}

export async function marksKept(page) {
  return page.evaluate(() => {
    const app = document.getElementById("app");
    return {
      startedBeforeMarking: window.__startedBeforeMarking,
      marked: window.__marked.length,
      kept: window.__marked.filter((n) => app.contains(n)).length,
      sameChildren: window.__appChildren.length > 0 &&
        window.__appChildren.length === app.childNodes.length &&
        window.__appChildren.every((n, i) => app.childNodes[i] === n),
    };
  });
}

// Waits until the client runs (wasmboot.js publishes the runtime once it has started).
export async function clientStarted(page) {
  await page.waitForFunction(() => window.__vornRuntime && window.__vornRuntime.exports);
}

// Live JS handles of the client and the DOM nodes its mounted tree holds; equal when nothing
// leaks (every handle the C++ side keeps belongs to a mounted node).
export async function handleBalance(page) {
  return page.evaluate(() => {
    const rt = window.__vornRuntime;
    return { handles: rt.handleCount(), nodes: rt.exports.vorn_mounted_nodes(),
      listeners: rt.exports.vorn_listeners(), jsListeners: rt.listeners.size };
  });
}

// A fresh page (1280 x 900) at `url` once its client has started; `beforeGoto(page)` may set up
// routes first.
export async function openStarted(browser, url, beforeGoto = async () => {}) {
  const page = await newPage(browser);
  await page.setViewportSize({ width: 1280, height: 900 });
  await beforeGoto(page);
  await page.goto(url);
  await clientStarted(page);
  return page;
}

// Two animation frames: a render that an event or a key asked for has happened by then.
export const settled = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

export function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// Kills `server` (from startPellix) if it still runs and removes the folder `dir` with all in
// it; either may be null.
export function killAndRemove(server, dir) {
  if (server && !ended(server.child)) server.child.kill("SIGKILL");
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
}

// Runs `cleanUp` as the process ends, also when SIGINT, SIGTERM or SIGHUP stops it (then with
// status 128 + the signal's number), so that an interrupted run leaves no server or
// temporary tree behind.
export function atExit(cleanUp) {
  process.on("exit", cleanUp);
  for (const sig of ["SIGINT", "SIGTERM", "SIGHUP"]) {
    process.on(sig, () => {
      cleanUp();
      process.exit(128 + os.constants.signals[sig]);
    });
  }
}

// Polls fn (sync or async) until it returns true; fails after `patience`.
export async function until(fn, what) {
  const deadline = Date.now() + patience;
  while (!(await fn())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting: ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Before any page script: every WebSocket the page opens is remembered, with the arrival time of
// each message, so a test can wait until the live-reload socket is open (an edit made earlier
// would be announced to nobody) and report when "building" arrived.
export function trackSockets() {
  const Native = window.WebSocket;
  window.__sockets = [];
  window.__frames = [];
  function Tracked(url, protocols) {
    const ws = protocols === undefined ? new Native(url) : new Native(url, protocols);
    ws.addEventListener("message", (e) => window.__frames.push({ at: Date.now(), data: String(e.data) }));
    window.__sockets.push(ws);
    return ws;
  }
  Tracked.prototype = Native.prototype;
  for (const k of ["CONNECTING", "OPEN", "CLOSING", "CLOSED"]) Tracked[k] = Native[k];
  window.WebSocket = Tracked;
}

// The example served for a suite of page tests: checks that the host's pellix and the client
// are built, makes the screenshot folder `shots` (when given), starts `pellix` (-watch=false) on
// a fresh copy of the example's web root (`prefix` and `webRoot` as for exampleWebRoot) and
// launches the browser. Returns { browser, server, dir }; stopServedExample ends all three.
// With `firefox`, the browser is Firefox (launchFirefox) instead of Chromium.
export async function serveExample(pellix, prefix, { shots = "", firefox = false, ...webRoot } = {}) {
  assert.ok(fs.existsSync(pellix), `${pellix} is missing: build the host tree`);
  const wwwroot = path.join(repoRoot, "cmd/examples/pellix/wwwroot");
  assert.ok(fs.existsSync(path.join(wwwroot, "app.wasm")), "app.wasm is missing: build pellix_client in build/wasm");
  if (shots) fs.mkdirSync(shots, { recursive: true });
  const served = { browser: null, server: null, dir: exampleWebRoot(prefix, webRoot) };
  try {
    served.server = await startPellix(pellix, served.dir);
    served.browser = await (firefox ? launchFirefox() : launch());
  } catch (e) {
    await stopServedExample(served);
    throw e;
  }
  return served;
}

// Closes the browser, stops the server and removes the web root copy of serveExample; any of
// them may be missing.
export async function stopServedExample(served) {
  await served?.browser?.close();
  await served?.server?.stop();
  if (served?.dir) fs.rmSync(served.dir, { recursive: true, force: true });
}

// A temporary copy of the example's web root as watch mode leaves it (client, boot script,
// stylesheet, shim), for a server run with -watch=false; returns the folder holding "wwwroot".
// `freshStylesheet`: build the stylesheet now from the sources rather than copy the one there,
// which an older build may have left without a class a component has gained since. A missing
// stylesheet is always built.
export function exampleWebRoot(prefix, { freshStylesheet = false } = {}) {
  const wwwroot = path.join(repoRoot, "cmd/examples/pellix/wwwroot");
  const dir = tempDir(prefix);
  const web = path.join(dir, "wwwroot");
  fs.mkdirSync(web);
  for (const f of ["wasmboot.js", "app.wasm"]) fs.copyFileSync(path.join(wwwroot, f), path.join(web, f));
  if (!freshStylesheet && fs.existsSync(path.join(wwwroot, "app.css"))) {
    fs.copyFileSync(path.join(wwwroot, "app.css"), path.join(web, "app.css"));
  } else {
    const css = spawnSync(path.join(repoRoot, "node_modules/.bin/tailwindcss"),
      ["-i", "cmd/examples/pellix/css/app.css", "-o", path.join(web, "app.css")], { cwd: repoRoot, encoding: "utf8" });
    if (css.status !== 0) throw new Error(`the stylesheet build failed:\n${css.stderr}`);
  }
  fs.copyFileSync(path.join(repoRoot, "wasmruntime/wasm_exec.js"), path.join(web, "wasm_exec.js"));
  return dir;
}

// A full-page screenshot named `name` in `dir`, when a folder for them was given.
export async function screenshot(page, dir, name) {
  if (dir) await page.screenshot({ path: path.join(dir, `${name}.png`), fullPage: true });
}
