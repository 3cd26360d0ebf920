// How client navigation treats the reader, in headless Chromium against the real pellix server
// (-watch=false): which clicks on a link the page keeps (a plain primary click) and which it
// leaves to the browser (new tab, new window, download), the scroll offset that Back returns
// to, and where keyboard focus and the screen reader's announcement go after a move.
//
//   node tests/browser/pellix_navigation_test.mjs <pellix binary>
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { openStarted, ourErrors, repoRoot, serveExample, settled, stopServedExample } from "./harness.mjs";

const pellix = path.resolve(process.argv[2] || path.join(repoRoot, "build/default/bin/pellix"));

let served, browser, server;
before(async () => {
  served = await serveExample(pellix, "vorn-navigation-");
  ({ browser, server } = served);
});
after(() => stopServedExample(served));

const open = (p) => openStarted(browser, server.url + p);

const heading = (page) => page.locator("main h2").first();

describe("client navigation", () => {
  test("a click with Ctrl, Meta, Shift or Alt, or another button, is left to the browser; a plain click stays in the page", async () => {
    const page = await open("/kit");
    // Last in line for every click on a link: records whether the page kept the click, then
    // keeps it from opening tabs, windows or downloads in the test browser.
    await page.evaluate(() => {
      window.__clicks = [];
      addEventListener("click", (ev) => {
        if (!ev.target.closest("a")) return;
        window.__clicks.push({ button: ev.button, prevented: ev.defaultPrevented, path: location.pathname });
        ev.preventDefault();
      });
      addEventListener("auxclick", (ev) => ev.preventDefault());
    });
    const link = page.getByRole("link", { name: "Server", exact: true });
    const gestures = [
      { name: "Ctrl+click", click: () => link.click({ modifiers: ["Control"] }) },
      { name: "Meta+click", click: () => link.click({ modifiers: ["Meta"] }) },
      { name: "Shift+click", click: () => link.click({ modifiers: ["Shift"] }) },
      { name: "Alt+click", click: () => link.click({ modifiers: ["Alt"] }) },
      // Browsers send other buttons as auxclick; an engine or a script may still send a click.
      { name: "middle button", click: () => link.click({ button: "middle" }) },
      { name: "a click event of the middle button",
        click: () => link.evaluate((a) => a.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true, button: 1 }))) },
    ];
    for (const g of gestures) {
      await page.evaluate(() => { window.__clicks = []; });
      await g.click();
      await settled(page);
      const clicks = await page.evaluate(() => window.__clicks);
      for (const c of clicks) assert.equal(c.prevented, false, `${g.name}: the page left the click to the browser`);
      assert.equal(await page.evaluate(() => location.pathname), "/kit", `${g.name}: the page did not move`);
      await heading(page).filter({ hasText: "UI Kit" }).waitFor();
    }
    await page.evaluate(() => { window.__clicks = []; });
    await link.click();
    await page.waitForFunction(() => location.pathname === "/server");
    await heading(page).filter({ hasText: "Server component" }).waitFor();
    assert.deepEqual(await page.evaluate(() => window.__clicks), [{ button: 0, prevented: true, path: "/server" }],
      "a plain click is kept by the page, which moves");
    assert.deepEqual(ourErrors(page), []);
    await page.close();
  });

  test("Back returns the reader to the scroll offset they left", async () => {
    const page = await open("/kit");
    const left = await page.evaluate(() => {
      scrollTo(0, document.documentElement.scrollHeight);
      return scrollY;
    });
    assert.ok(left > 1000, `the kit page scrolls far (${left} px)`);
    // A click that does not scroll the link into view first, as a reader's click does not.
    await page.evaluate(() => [...document.querySelectorAll("nav a")].find((a) => a.textContent === "Chart").click());
    await page.waitForFunction(() => location.pathname === "/chart");
    await heading(page).filter({ hasText: /^Charts — / }).waitFor();
    assert.equal(await page.evaluate(() => scrollY), 0, "the new page starts at the top");
    // Browsers restore the offset right after popstate, on the height the document has then
    // (some engines wait for the page to grow, others do not): the page must be drawn by then.
    await page.evaluate(() => addEventListener("popstate", () => {
      window.__heightAtPopstate = document.documentElement.scrollHeight;
    }, { once: true }));
    await page.evaluate(() => history.back());
    await page.waitForFunction(() => location.pathname === "/kit");
    await heading(page).filter({ hasText: "UI Kit" }).waitFor();
    await settled(page);
    const atPopstate = await page.evaluate(() => window.__heightAtPopstate);
    assert.ok(atPopstate >= left + 900, `the kit page is drawn when popstate has run (${atPopstate} px high)`);
    const back = await page.evaluate(() => scrollY);
    assert.ok(Math.abs(back - left) <= 2, `Back lands at ${back} px, where the reader left (${left} px)`);
    // Forward goes to the top of the chart page again, as the reader left it.
    await page.evaluate(() => history.forward());
    await page.waitForFunction(() => location.pathname === "/chart");
    await settled(page);
    assert.equal(await page.evaluate(() => scrollY), 0);
    assert.deepEqual(ourErrors(page), []);
    await page.close();
  });

  test("after a move by keyboard, focus is on the new page's main content and the page is announced", async () => {
    const page = await open("/kit");
    const appBefore = await page.evaluate(() => document.getElementById("app").outerHTML.length > 0);
    assert.ok(appBefore);
    const link = page.getByRole("link", { name: "Server", exact: true });
    await link.focus();
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => location.pathname === "/server");
    await heading(page).filter({ hasText: "Server component" }).waitFor();
    await settled(page);
    const after = await page.evaluate(() => {
      const region = document.querySelector('[aria-live="polite"]');
      return {
        focus: document.activeElement.localName,
        focusInApp: document.getElementById("app").contains(document.activeElement),
        scrollY,
        region: region && { text: region.textContent, inApp: document.getElementById("app").contains(region), atomic: region.getAttribute("aria-atomic") },
      };
    });
    assert.equal(after.focus, "main", "focus moved to the new page's main content");
    assert.ok(after.focusInApp);
    assert.equal(after.scrollY, 0, "focusing did not scroll");
    assert.ok(after.region, "a polite live region exists");
    assert.equal(after.region.inApp, false, "the live region is outside the application element");
    assert.equal(after.region.text, "Server component", "the new page is announced by its heading");

    // The next Tab goes on from the main content, and the markup is the server's again.
    await page.keyboard.press("Tab");
    assert.ok(await page.evaluate(() => document.querySelector("main").contains(document.activeElement) && document.activeElement.localName !== "main"),
      "Tab moves into the page's content");

    // Moving to a page the server renders: the live DOM under #app is node for node what the
    // server sends for that path (nothing the runtime added for focus is left behind).
    await page.getByRole("link", { name: "Home", exact: true }).focus();
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => location.pathname === "/");
    await heading(page).filter({ hasText: "Home — component composition" }).waitFor();
    await settled(page);
    assert.equal(await page.evaluate(() => document.activeElement.localName), "main");
    assert.equal(await page.evaluate(() => document.querySelector('[aria-live="polite"]').textContent), "Home — component composition");
    await page.keyboard.press("Tab");
    const html = await (await fetch(server.url + "/")).text();
    const [servedApp, liveApp] = await page.evaluate((doc) => [
      new DOMParser().parseFromString(doc, "text/html").getElementById("app").outerHTML,
      document.getElementById("app").outerHTML], html);
    assert.equal(liveApp, servedApp, "the DOM under #app is the server's markup for /");

    // Back is a move too: announced, with focus on the main content.
    await page.evaluate(() => history.back());
    await page.waitForFunction(() => location.pathname === "/server");
    await heading(page).filter({ hasText: "Server component" }).waitFor();
    await settled(page);
    assert.equal(await page.evaluate(() => document.activeElement.localName), "main");
    assert.equal(await page.evaluate(() => document.querySelector('[aria-live="polite"]').textContent), "Server component");
    assert.equal(await page.evaluate(() => document.querySelectorAll('[aria-live="polite"]').length), 1, "one live region");
    assert.deepEqual(ourErrors(page), []);
    await page.close();
  });
});
