// What each page of the pellix example does in a real browser, against the real pellix server
// (-watch=false) started from a temporary copy of the example's web root: hydration of all six
// pages, every navigation link, the chart shuffle, the kit's interactive components, the data
// page's two fetches and the server counter's chart. (Take-over node for node, the home
// counters, caret keeping and the hot swap itself are in pellix_test.mjs.)
//
//   node tests/browser/pellix_pages_test.mjs <pellix binary> [screenshot dir]
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { clientStarted, newPage, ourErrors, repoRoot, screenshot, serveExample, stopServedExample } from "./harness.mjs";

const pellix = path.resolve(process.argv[2] || path.join(repoRoot, "build/default/bin/pellix"));
const shots = process.argv[3] || "";

const shot = (page, name) => screenshot(page, shots, name);

let served, browser, server;
before(async () => {
  served = await serveExample(pellix, "vorn-pages-", { shots });
  ({ browser, server } = served);
});
after(() => stopServedExample(served));

// A page on `p` with the client running. Requests that leave the machine are refused at once, so
// the outside service is unreachable in the same way on every machine, online or not.
async function open(p, beforeGoto = () => {}) {
  const page = await newPage(browser);
  page.outside = [];
  await page.route((url) => !["127.0.0.1", "localhost"].includes(url.hostname), (route) => {
    page.outside.push(route.request().url());
    return route.abort("internetdisconnected");
  });
  beforeGoto(page);
  await page.goto(server.url + p);
  await clientStarted(page);
  return page;
}

const heading = (page) => page.locator("main h2").first();
const classOf = (locator) => locator.getAttribute("class");

describe("pellix pages", () => {
  test("every page hydrates and draws without a console error", async () => {
    const pages = [
      { path: "/", heading: "Home — component composition", layout: "public" },
      { path: "/about", heading: "About", layout: "public" },
      { path: "/chart", heading: /^Charts — /, layout: "app" },
      { path: "/data", heading: "Data fetching", layout: "app" },
      { path: "/kit", heading: "UI Kit", layout: "app" },
      { path: "/server", heading: "Server component", layout: "app" },
    ];
    for (const p of pages) {
      const page = await open(p.path);
      await heading(page).filter({ hasText: p.heading }).waitFor();
      assert.equal(await page.locator(p.layout === "app" ? "nav.app-nav" : "nav.site-nav").count(), 1, `${p.path}: ${p.layout} layout`);
      assert.equal(await page.locator("nav a.active").getAttribute("href"), p.path, `${p.path}: its nav item alone is active`);
      if (p.path === "/data") await page.getByText("Fetch failed").waitFor();
      if (p.path === "/server") await page.getByText("Click + / − to plot").waitFor();
      await shot(page, `page${p.path === "/" ? "-home" : p.path.replace("/", "-")}`);
      assert.deepEqual(ourErrors(page), [], p.path);
      await page.close();
    }
  });

  test("every navigation link moves without a page load", async () => {
    const page = await open("/about");
    await page.evaluate(() => { window.__sameDocument = true; });
    const link = (name) => page.getByRole("link", { name, exact: true });
    // Each link once, including the two brand links, which are not navigation items.
    const steps = [
      { link: "orvik", path: "/", heading: "Home — component composition" },
      { link: "Open app →", path: "/chart", heading: /^Charts — / },
      { link: "Data", path: "/data", heading: "Data fetching" },
      { link: "Server", path: "/server", heading: "Server component" },
      { link: "UI Kit", path: "/kit", heading: "UI Kit" },
      { link: "Chart", path: "/chart", heading: /^Charts — / },
      { link: "orvik · app", path: "/chart", heading: /^Charts — / },
      { link: "Home", path: "/", heading: "Home — component composition" },
      { link: "About", path: "/about", heading: "About" },
    ];
    for (const s of steps) {
      await link(s.link).click();
      await page.waitForFunction((p) => location.pathname === p, s.path);
      await heading(page).filter({ hasText: s.heading }).waitFor();
      assert.equal(await page.locator("nav a.active").getAttribute("href"), s.path, `after "${s.link}"`);
    }
    assert.equal(await page.evaluate(() => window.__sameDocument), true, "no page load happened");
    assert.deepEqual(ourErrors(page), []);
    await page.close();
  });

  test("Shuffle data redraws both charts from the same seven new values", async () => {
    const page = await open("/chart");
    const days = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"];
    // The bar chart's value labels, and each pie slice's share of the circle, read off the SVG.
    const readCharts = () => page.evaluate(() => {
      const [bar, pie] = document.querySelectorAll("main svg");
      const bars = [...bar.querySelectorAll("rect")].filter((r) => r.getAttribute("height") !== bar.getAttribute("height"));
      const share = (d) => {
        const n = d.match(/-?[\d.]+/g).map(Number); // M cx cy L x1 y1 A r r rot large sweep x2 y2
        const a1 = Math.atan2(n[3] - n[1], n[2] - n[0]);
        const a2 = Math.atan2(n[10] - n[1], n[9] - n[0]);
        return (((a2 - a1) % (2 * Math.PI)) + 2 * Math.PI) % (2 * Math.PI) / (2 * Math.PI);
      };
      return {
        values: bars.map((r) => Number(r.nextElementSibling.textContent)),
        barLabels: bars.map((r) => r.nextElementSibling.nextElementSibling.textContent),
        shares: [...pie.querySelectorAll("path")].map((p) => share(p.getAttribute("d"))),
        pieLabels: [...pie.querySelectorAll("text")].map((t) => t.textContent).filter((t) => t.length === 3),
        markup: bar.outerHTML + pie.outerHTML,
      };
    });
    const consistent = (c, what) => {
      assert.deepEqual(c.barLabels, days, `${what}: bars labelled Mon to Sun`);
      assert.deepEqual(c.pieLabels, days, `${what}: slices labelled Mon to Sun`);
      const sum = c.values.reduce((a, b) => a + b, 0);
      c.shares.forEach((s, i) => assert.ok(Math.abs(s - c.values[i] / sum) < 0.005,
        `${what}: ${days[i]}'s slice (${s}) is its value's share (${c.values[i]}/${sum})`));
    };

    const first = await readCharts();
    assert.deepEqual(first.values, [42, 17, 63, 28, 55, 9, 71]);
    consistent(first, "server-drawn");

    let last = first;
    for (let i = 0; i < 3; i++) {
      await page.getByRole("button", { name: "Shuffle data" }).click();
      // Seven draws from 5..99 repeat the previous list with a chance of about 1e-14.
      await page.waitForFunction((before) => {
        const svgs = document.querySelectorAll("main svg");
        return svgs.length === 2 && svgs[0].outerHTML + svgs[1].outerHTML !== before;
      }, last.markup);
      const now = await readCharts();
      assert.equal(now.values.length, 7);
      assert.ok(now.values.every((v) => Number.isInteger(v) && v >= 5 && v <= 99), `values in 5..99: ${now.values}`);
      consistent(now, `shuffle ${i + 1}`);
      last = now;
    }
    await shot(page, "chart-shuffled");
    assert.deepEqual(ourErrors(page), []);
    await page.close();
  });

  test("kit: tabs, accordion, toggle and segmented control follow their clicks", async () => {
    const page = await open("/kit");
    const tab = (title) => page.locator("button", { hasText: title }).filter({ hasText: new RegExp(`^${title}`) });
    const panels = { Overview: "The overview panel.", Details: "The details panel.", Activity: "The activity panel (3 new)." };
    const expectTab = async (active) => {
      for (const [title, text] of Object.entries(panels)) {
        const on = title === active;
        assert.equal((await classOf(tab(title))).includes("text-primary border-primary"), on, `${title} tab marked`);
        assert.equal(await page.getByText(text).isVisible(), on, `${title} panel shown`);
      }
      assert.equal(await tab("Activity").locator("span").textContent(), "3", "the Activity badge stays");
    };
    await expectTab("Overview");
    for (const t of ["Activity", "Details", "Details", "Overview"]) {
      await tab(t).click();
      await page.waitForFunction((title) => [...document.querySelectorAll("button")]
        .find((b) => b.textContent.startsWith(title))?.className.includes("text-primary"), t);
      await expectTab(t);
    }

    // The accordion: one item open at most; clicking the open one closes it.
    const items = page.locator(".ui-accordion-trigger");
    const expanded = () => items.evaluateAll((bs) => bs.map((b) => b.getAttribute("aria-expanded") === "true"));
    const bodies = () => page.locator(".ui-accordion-content").allTextContents();
    assert.deepEqual(await expanded(), [true, false, false]);
    assert.deepEqual(await bodies(), ["A tiny UI engine compiled to WebAssembly."]);
    const accordionSteps = [
      { click: 0, open: [false, false, false] },
      { click: 1, open: [false, true, false] },
      { click: 2, open: [false, false, true] },
      { click: 0, open: [true, false, false] },
    ];
    for (const s of accordionSteps) {
      await items.nth(s.click).click();
      await page.waitForFunction((want) => JSON.stringify([...document.querySelectorAll(".ui-accordion-trigger")]
        .map((b) => b.getAttribute("aria-expanded") === "true")) === want, JSON.stringify(s.open));
      assert.equal((await bodies()).length, s.open.filter(Boolean).length, `one body per open item after clicking ${s.click}`);
    }

    // "Email notifications": on at first; the switch and its label both flip it.
    const sw = page.getByRole("switch");
    assert.equal(await sw.getAttribute("aria-checked"), "true");
    await sw.click();
    await page.waitForFunction(() => document.querySelector("[role=switch]").getAttribute("aria-checked") === "false");
    await page.getByText("Email notifications", { exact: true }).click();
    await page.waitForFunction(() => document.querySelector("[role=switch]").getAttribute("aria-checked") === "true");

    // The segmented control: exactly the clicked option is selected.
    const option = (label) => page.getByRole("button", { name: label, exact: true });
    const selected = async () => {
      const out = [];
      for (const l of ["Day", "Week", "Month"]) if ((await classOf(option(l))).includes("bg-white text-text-heading")) out.push(l);
      return out;
    };
    assert.deepEqual(await selected(), ["Week"]);
    await option("Month").click();
    await page.waitForFunction(() => document.querySelector("button[title=Month]").className.includes("bg-white"));
    assert.deepEqual(await selected(), ["Month"]);
    await shot(page, "kit-controls");
    assert.deepEqual(ourErrors(page), []);
    await page.close();
  });

  test("kit: the form's live line follows every keystroke and the plan select", async () => {
    const page = await open("/kit");
    const live = () => page.getByText(/^Live: /).textContent();
    const line = (name, email, plan) => `Live: name="${name}"  email="${email}"  plan="${plan}"`;
    assert.equal(await live(), line("", "", "pro"));
    assert.equal(await page.getByPlaceholder("Mira Castellane").inputValue(), "");

    await page.getByPlaceholder("Mira Castellane").click();
    let typed = "";
    for (const ch of "Ada <&>") {
      await page.keyboard.type(ch);
      typed += ch;
      // On the input event itself: the field still has focus, nothing was committed.
      await page.waitForFunction((want) => document.body.textContent.includes(want), line(typed, "", "pro"));
    }
    await page.locator("input[type=email]").click();
    await page.keyboard.type("a@b.example");
    await page.waitForFunction((want) => document.body.textContent.includes(want), line(typed, "a@b.example", "pro"));
    await page.keyboard.press("Backspace");
    await page.waitForFunction((want) => document.body.textContent.includes(want), line(typed, "a@b.exampl", "pro"));

    await page.locator("select").selectOption({ label: "Enterprise" });
    await page.waitForFunction((want) => document.body.textContent.includes(want), line(typed, "a@b.exampl", "enterprise"));
    assert.equal(await page.locator("select").inputValue(), "enterprise");
    assert.equal(await page.getByPlaceholder("Mira Castellane").inputValue(), typed);
    await shot(page, "kit-form");
    assert.deepEqual(ourErrors(page), []);
    await page.close();
  });

  test("kit: the menu opens and closes by its trigger and by an item, the modal by backdrop and close button", async () => {
    const page = await open("/kit");
    const menu = page.locator("[role=menu]");
    const trigger = page.getByRole("button", { name: "Menu ▾" });
    const live = await page.getByText(/^Live: /).textContent();

    assert.equal(await menu.count(), 0);
    await trigger.click();
    await menu.waitFor();
    assert.deepEqual(await menu.getByRole("menuitem").allTextContents(), ["Profile", "Settings", "Sign out"]);
    await trigger.click();
    await menu.waitFor({ state: "detached" });
    for (const item of ["Settings", "Profile", "Sign out"]) {
      await trigger.click();
      await menu.waitFor();
      await menu.getByRole("menuitem", { name: item }).click();
      await menu.waitFor({ state: "detached" });
    }
    assert.equal(await page.getByText(/^Live: /).textContent(), live, "menu items change nothing else");

    const dialog = page.locator("dialog");
    assert.equal(await dialog.count(), 0);
    const closers = [
      { name: "backdrop", close: () => dialog.locator("> div.fixed").click({ position: { x: 5, y: 5 } }) },
      { name: "close button", close: () => dialog.locator("button").click() },
    ];
    for (const c of closers) {
      await page.getByRole("button", { name: "Open modal" }).click();
      await dialog.waitFor();
      assert.equal(await dialog.locator("h3").textContent(), "Example modal");
      assert.ok((await dialog.textContent()).includes("This modal is toggled by a signal"));
      if (c.name === "backdrop") await shot(page, "kit-modal");
      await c.close();
      await dialog.waitFor({ state: "detached" });
    }
    assert.deepEqual(ourErrors(page), []);
    await page.close();
  });

  test("data: the quotes arrive as gob, the unreachable outside service shows Fetch failed", async () => {
    let quotesResponse;
    const ownRequests = [];
    const page = await open("/data", (page) => {
      quotesResponse = page.waitForResponse((r) => new URL(r.url()).pathname === "/api/quotes");
      page.on("request", (r) => {
        const u = new URL(r.url());
        if (u.pathname.startsWith("/api/")) ownRequests.push(`${r.method()} ${u.pathname}`);
      });
    });

    const resp = await quotesResponse;
    assert.equal(resp.status(), 200);
    assert.equal(resp.headers()["content-type"], "application/gob");
    const quotesCard = page.locator(".grid").filter({ hasText: "A little copying" });
    await quotesCard.waitFor();
    const quotes = await quotesCard.locator("> *").evaluateAll((cards) => cards.map((c) => [...c.querySelectorAll("p")].map((p) => p.textContent)));
    assert.deepEqual(quotes.map((q) => q.length), [2, 2, 2, 2], "four cards of quote and author");
    assert.deepEqual(quotes[0], ["“A little copying is better than a little dependency.”", "— Ilse Marrow"]);
    assert.deepEqual(quotes.map((q) => q[1]), ["— Ilse Marrow", "— Ilse Marrow", "— Oskar Brandvik", "— Tamsin Greeve"]);

    // The repository card: a red alert with the transport's own error text, and no loader left.
    const failed = page.locator("main").getByText("Fetch failed", { exact: true }).locator("..");
    await failed.waitFor();
    const message = await failed.textContent();
    assert.match(message, /Fetch failed.*\S/, "the alert names the error");
    assert.ok(message.includes("/repos/golang/go"), `the error names the URL: ${message}`);
    assert.equal(await page.locator("main").getByText("Fetch failed", { exact: true }).count(), 1, "only the repository card failed");
    assert.deepEqual(page.outside.map((u) => new URL(u).pathname), ["/repos/golang/go"], "one outside request");
    assert.deepEqual(ownRequests, ["GET /api/quotes"], "one quotes request");
    await shot(page, "data-loaded");
    assert.deepEqual(ourErrors(page), []);
    await page.close();
  });

  test("server counter: each click round-trips and the chart gains one point", async () => {
    const page = await open("/server");
    const rsc = [];
    page.on("response", (r) => { if (new URL(r.url()).pathname === "/rsc") rsc.push(r.status()); });
    const card = page.locator("main").getByText("Server counter:").locator("..");
    await card.locator(".badge").getByText("0", { exact: true }).waitFor();
    await page.getByText("Click + / − to plot the counter over time").waitFor();
    const points = () => page.locator("main svg circle").count();

    const clicks = [["+", "1"], ["+", "2"], ["−", "1"], ["−", "0"], ["−", "-1"]];
    for (let i = 0; i < clicks.length; i++) {
      const [button, want] = clicks[i];
      await card.getByRole("button", { name: button, exact: true }).click();
      await card.locator(".badge").getByText(want, { exact: true }).waitFor();
      await page.waitForFunction((n) => document.querySelectorAll("main svg circle").length === n, i + 1);
      assert.equal(await page.locator("main svg polyline").count(), 1, "one line");
      assert.equal(await points(), i + 1);
    }
    assert.ok(rsc.length >= clicks.length && rsc.every((s) => s === 200), `every round trip answered 200: ${rsc}`);
    assert.ok((await page.locator("main svg").textContent()).includes("Counter over time (computed on the server)"));
    await shot(page, "server-chart");
    assert.deepEqual(ourErrors(page), []);
    await page.close();
  });
});
