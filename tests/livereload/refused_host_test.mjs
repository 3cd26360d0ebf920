// A page opened by a machine name gets no live-reload socket (the server refuses any Host but an
// IP address, localhost or its -addr host, against DNS rebinding). The page must say so once,
// with the way to reach the server instead, and not retry in silence; the server's log says the
// same, once per host. A page opened by IP address is live as before.
//
//   node refused_host_test.mjs PATH/TO/livereload_test_server
//
// Chromium resolves the made-up name "devbox.test" to 127.0.0.1 (--host-resolver-rules), so
// the browser sends it as the Host, as for a name in /etc/hosts or the local DNS.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { after, before, test } from "node:test";

import { launch, newPage } from "../browser/harness.mjs";

const serverBin = process.argv[2];
if (!serverBin) {
  console.error("usage: node refused_host_test.mjs SERVER");
  process.exit(2);
}

let server = null;
let port = 0;
let log = "";
let browser = null;

before(async () => {
  server = spawn(serverBin, ["127.0.0.1:0"], { stdio: ["pipe", "pipe", "pipe"] });
  server.stderr.on("data", (d) => (log += d));
  port = await new Promise((resolve, reject) => {
    createInterface({ input: server.stdout }).on("line", (line) => {
      const m = /^listening (\d+)$/.exec(line);
      if (m) resolve(Number(m[1]));
    });
    server.on("exit", (code) => reject(new Error(`server exited with ${code}:\n${log}`)));
  });
  browser = await launch(["--host-resolver-rules=MAP devbox.test 127.0.0.1"]);
});

after(async () => {
  await browser?.close();
  server?.stdin.end();
});

// Every WebSocket the page tries, before any of its scripts run.
function countSockets() {
  window.__tried = 0;
  const Native = window.WebSocket;
  window.WebSocket = function (url, protocols) {
    window.__tried++;
    return protocols === undefined ? new Native(url) : new Native(url, protocols);
  };
  window.WebSocket.prototype = Native.prototype;
}

const notice = (page) => page.evaluate(() => document.getElementById("__orvik_livereload_refused")?.textContent ?? null);

test("a page opened by a machine name says once why it gets no live reload and how to get it", async () => {
  const host = `devbox.test:${port}`;
  const lines = () => log.split("\n").filter((l) => l.includes(`live reload refused for host "${host}"`));
  for (let load = 1; load <= 2; load++) {
    const page = await newPage(browser);
    await page.addInitScript(countSockets);
    await page.goto(`http://${host}/`);
    await page.waitForFunction(() => document.getElementById("__orvik_livereload_refused"), null, { timeout: 10000 })
      .catch((e) => { throw new Error(`${e.message}\n--- server log ---\n${log}`); });
    const said = await notice(page);
    assert.ok(said.includes(`live reload refused for host "${host}"`), said);
    for (const way of ["IP address", `http://localhost:${port}`, `-addr devbox.test:${port}`]) {
      assert.ok(said.includes(way), `the notice names ${way}: ${said}`);
    }
    // Longer than the reconnect pace (one second): nothing is tried again.
    await new Promise((r) => setTimeout(r, 2500));
    assert.ok((await page.evaluate(() => window.__tried)) <= 1, "no socket is tried again and again");
    assert.equal(await page.evaluate(() => document.querySelectorAll("#__orvik_livereload_refused").length), 1);
    const warned = page.logs.filter((l) => l.includes("live reload refused"));
    assert.equal(warned.length, 1, `said once in the console: ${page.logs.join("\n")}`);
    // Dismissed, it stays away.
    await page.locator("#__orvik_livereload_refused button").click();
    assert.equal(await notice(page), null);
    await page.close();
    assert.equal(lines().length, 1, `one log line for the host, after ${load} page loads:\n${log}`);
    assert.ok(lines()[0].includes(`-addr devbox.test:${port}`), lines()[0]);
  }
});

test("a page opened by IP address is live, with no notice", async () => {
  const page = await newPage(browser);
  await page.addInitScript(countSockets);
  await page.goto(`http://127.0.0.1:${port}/`);
  await page.waitForFunction(async () => window.__tried > 0, null, { timeout: 10000 });
  const res = await fetch(`http://127.0.0.1:${port}/broadcast`, { method: "POST", body: JSON.stringify({ type: "error", msg: "boom" }) });
  assert.equal(res.status, 200);
  await page.waitForFunction(() => document.querySelector("#__orvik_error pre")?.textContent.includes("boom"), null, { timeout: 10000 });
  assert.equal(await notice(page), null);
  await page.close();
});
