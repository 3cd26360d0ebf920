// What a user sees of the pellix pages at a desktop width (1280 px) and a phone width (390 px),
// measured in a real browser against the real pellix server (-watch=false): the charts keep
// their text readable and fit their boxes or scroll in them, pie labels never run into each other, the tooltip's bubble is as wide as
// its text, the accordion's chevrons point the way their items open, and menus and the modal
// close by Escape and by a click outside. (What each control does is in pellix_pages_test.mjs.)
//
//   node tests/browser/pellix_view_test.mjs <pellix binary> [screenshot dir]
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { clientStarted, newPage, ourErrors, repoRoot, screenshot, serveExample, settled, stopServedExample } from "./harness.mjs";

const pellix = path.resolve(process.argv[2] || path.join(repoRoot, "build/default/bin/pellix"));
const shots = process.argv[3] || "";
const widths = [1280, 390];

const shot = (page, name) => screenshot(page, shots, name);

let served, browser, server;
before(async () => {
  served = await serveExample(pellix, "vorn-view-", { shots, freshStylesheet: true });
  ({ browser, server } = served);
});
after(() => stopServedExample(served));

async function open(p, width) {
  const page = await newPage(browser);
  await page.setViewportSize({ width, height: 900 });
  await page.goto(server.url + p);
  await clientStarted(page);
  return page;
}

// Where each chart's SVG lies against the box that holds it, in the page's pixels, and the size
// its text is drawn at.
const chartFits = (page) => page.evaluate(() => [...document.querySelectorAll("main svg")]
  .filter((svg) => svg.getAttribute("viewBox"))
  .map((svg) => {
    const box = svg.parentElement;
    const b = box.getBoundingClientRect(), s = svg.getBoundingClientRect();
    const cs = getComputedStyle(box);
    const pad = parseFloat(cs.paddingLeft);
    const room = box.clientWidth - pad - parseFloat(cs.paddingRight);
    const [, , vw, vh] = svg.getAttribute("viewBox").split(" ").map(Number);
    const scale = s.width / vw;
    const texts = [...svg.querySelectorAll("text")];
    return {
      title: svg.querySelector("text").textContent,
      role: svg.getAttribute("role"),
      alt: svg.querySelector(":scope > title")?.textContent ?? null,
      inside: s.left >= b.left + pad - 0.5 && s.right <= b.right - pad + 0.5 && s.top >= b.top - 0.5 && s.bottom <= b.bottom + 0.5,
      scrollsX: box.scrollWidth > box.clientWidth,
      scrollsY: box.scrollHeight > box.clientHeight,
      boxInView: b.left >= -0.5 && b.right <= document.documentElement.clientWidth + 0.5,
      ratio: Math.abs(s.width / s.height - vw / vh),
      notWider: s.width <= vw + 0.5,
      smallestText: Math.min(...texts.map((t) => parseFloat(getComputedStyle(t).fontSize) * scale)),
      width: s.width,
      room,
      vw,
    };
  }));

// Every chart keeps its text readable (never below 11 CSS px): it shrinks with its box only as
// far as that allows, and a box narrower than that scrolls sideways instead, itself staying
// within the page's width. Each is an image to assistive technology, named by its title.
function assertFits(fits, what) {
  assert.ok(fits.length > 0, `${what}: a chart is drawn`);
  for (const f of fits) {
    const name = `${what}: "${f.title}"`;
    assert.ok(f.smallestText >= 11 - 0.01, `${name} draws its smallest text at ${f.smallestText} px (at least 11)`);
    assert.ok(f.width >= Math.min(f.vw, f.room) - 0.5, `${name} uses the room it has (${f.width} of ${f.room} px)`);
    if (f.width > f.room + 0.5) {
      assert.ok(f.scrollsX, `${name} is wider than its box (${f.width} of ${f.room} px), which scrolls`);
    } else {
      assert.ok(f.inside, `${name} lies inside its box (${f.width} of ${f.room} px)`);
      assert.ok(!f.scrollsX, `${name} needs no scrolling`);
    }
    assert.ok(!f.scrollsY, `${name} never scrolls up and down`);
    assert.ok(f.boxInView, `${name}: its box stays within the page's width`);
    assert.ok(f.ratio < 0.01, `${name} keeps its proportions`);
    assert.ok(f.notWider, `${name} is never drawn wider than its own size`);
    assert.equal(f.role, "img", `${name} is an image`);
    assert.equal(f.alt, f.title, `${name} is named by its title`);
  }
}

// The boxes of the pie's slice labels as drawn, and the pairs of them that intersect.
const labelClashes = (page) => page.evaluate(() => {
  const pie = [...document.querySelectorAll("main svg")].find((s) => s.querySelector("path"));
  const labels = [...pie.querySelectorAll("g text")];
  const boxes = labels.map((t) => t.getBoundingClientRect());
  const clashes = [];
  for (let i = 0; i < boxes.length; i++) {
    for (let j = i + 1; j < boxes.length; j++) {
      const a = boxes[i], b = boxes[j];
      if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) {
        clashes.push(`${labels[i].textContent} and ${labels[j].textContent}`);
      }
    }
  }
  return { count: labels.length, clashes, markup: pie.outerHTML };
});

for (const width of widths) {
  describe(`pellix at ${width} px`, () => {
    test("the charts keep their text readable in their boxes and the pie's labels never overlap, also after shuffles", async () => {
      const page = await open("/chart", width);
      assertFits(await chartFits(page), "server-drawn");
      let labels = await labelClashes(page);
      assert.equal(labels.count, 7);
      assert.deepEqual(labels.clashes, [], "server-drawn labels");
      await shot(page, `view-${width}-chart`);
      // Seven values from 5 to 99: small neighbours come up every few shuffles.
      for (let i = 0; i < 25; i++) {
        await page.getByRole("button", { name: "Shuffle data" }).click();
        await page.waitForFunction((before) => {
          const svgs = document.querySelectorAll("main svg");
          return svgs.length === 2 && svgs[1].outerHTML !== before;
        }, labels.markup);
        labels = await labelClashes(page);
        assert.deepEqual(labels.clashes, [], `shuffle ${i + 1}: ${labels.markup}`);
      }
      assertFits(await chartFits(page), "after shuffles");
      await shot(page, `view-${width}-chart-shuffled`);
      assert.deepEqual(ourErrors(page), []);
      await page.close();
    });

    test("kit: a one-line tooltip, chevrons that point the way their items open, the menu open", async () => {
      const page = await open("/kit", width);
      // Which way each accordion chevron points on screen: its tip against the middle of its two
      // ends, turned as the stylesheet turns the wrapper (a transform or the rotate property).
      const chevrons = () => page.evaluate(() => [...document.querySelectorAll(".ui-accordion-icon")].map((span) => {
        const path = span.querySelector("path");
        const len = path.getTotalLength();
        const a = path.getPointAtLength(0), tip = path.getPointAtLength(len / 2), b = path.getPointAtLength(len);
        const cs = getComputedStyle(span);
        let turn = new DOMMatrix(cs.transform === "none" ? undefined : cs.transform);
        if (cs.rotate !== "none") turn = new DOMMatrix().rotate(parseFloat(cs.rotate)).multiply(turn);
        const v = turn.transformPoint(new DOMPoint(tip.x - (a.x + b.x) / 2, tip.y - (a.y + b.y) / 2, 0, 0));
        return v.y < 0 ? "up" : "down";
      }));
      const pointing = async (want, what) => {
        // The turn is animated: wait for it to settle before reading it.
        const deadline = Date.now() + 5000;
        let got;
        while (JSON.stringify(got = await chevrons()) !== JSON.stringify(want) && Date.now() < deadline) {
          await page.waitForTimeout(50);
        }
        assert.deepEqual(got, want, what);
      };
      await pointing(["up", "down", "down"], "the open first item points up, the closed ones down");
      await page.locator(".ui-accordion-trigger").nth(1).click();
      await pointing(["down", "up", "down"], "after opening the second item");
      await page.locator(".ui-accordion-trigger").nth(1).click();
      await pointing(["down", "down", "down"], "after closing it again");
      await page.locator(".ui-accordion-trigger").nth(0).click();
      await pointing(["up", "down", "down"], "the first item open again");

      // The menu open and the tooltip shown at the same time, for the picture.
      await page.getByRole("button", { name: "Menu ▾" }).click();
      await page.locator("[role=menu]").waitFor();
      await page.getByRole("button", { name: "Hover me" }).hover();
      await page.waitForFunction(() => getComputedStyle(document.querySelector("[role=tooltip]")).opacity === "1");
      const tip = await page.evaluate(() => {
        const bubble = document.querySelector("[role=tooltip]");
        const b = bubble.getBoundingClientRect();
        return { lines: bubble.firstElementChild.getClientRects().length, text: bubble.textContent,
          left: b.left, right: b.right, trigger: bubble.parentElement.getBoundingClientRect().width, width: b.width };
      });
      assert.equal(tip.lines, 1, `"${tip.text}" on one line (${tip.width} px wide)`);
      assert.ok(tip.width > tip.trigger, `the bubble (${tip.width} px) is not held to its trigger's width (${tip.trigger} px)`);
      assert.ok(tip.left >= 0 && tip.right <= width, `the bubble lies within the window: ${tip.left}..${tip.right}`);
      await page.locator("[role=menu]").scrollIntoViewIfNeeded();
      if (shots) await page.screenshot({ path: path.join(shots, `view-${width}-kit-overlays.png`) });
      await shot(page, `view-${width}-kit`);
      assert.deepEqual(ourErrors(page), []);
      await page.close();
    });

    test("kit: Escape and a click outside close the menu, Escape the modal", async () => {
      const page = await open("/kit", width);
      const menu = page.locator("[role=menu]");
      const trigger = page.getByRole("button", { name: "Menu ▾" });
      const live = await page.getByText(/^Live: /).textContent();

      await page.keyboard.press("Escape");  // nothing open: nothing happens
      await trigger.click();
      await menu.waitFor();
      await page.keyboard.press("Escape");
      await menu.waitFor({ state: "detached" });

      await trigger.click();
      await menu.waitFor();
      await menu.getByRole("separator").click({ force: true });  // inside the panel, on no item
      await settled(page);
      assert.equal(await menu.count(), 1, "a click inside the open menu leaves it open");
      await page.getByText("Overlays (interactive)").click();
      await menu.waitFor({ state: "detached" });
      await page.getByText("Overlays (interactive)").click();  // outside, with nothing open
      await settled(page);
      assert.equal(await menu.count(), 0, "a click outside opens nothing");

      // The trigger still toggles, and a click on another control both closes the menu and works.
      await trigger.click();
      await menu.waitFor();
      await trigger.click();
      await menu.waitFor({ state: "detached" });
      await trigger.click();
      await menu.waitFor();
      await page.locator(".ui-accordion-trigger").nth(1).click();
      await menu.waitFor({ state: "detached" });
      await page.waitForFunction(() => document.querySelectorAll(".ui-accordion-trigger")[1].getAttribute("aria-expanded") === "true");

      const dialog = page.locator("dialog");
      await page.getByRole("button", { name: "Open modal" }).click();
      await dialog.waitFor();
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });
      await page.getByRole("button", { name: "Open modal" }).click();
      await dialog.waitFor();
      await dialog.locator("p").click();  // inside the panel: stays
      await settled(page);
      assert.equal(await dialog.count(), 1, "a click inside the modal leaves it open");
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });

      assert.equal(await page.getByText(/^Live: /).textContent(), live, "closing changed nothing else");

      // After a hot swap only the new client listens: Escape clicks the trigger once, not twice.
      await page.evaluate(async () => {
        const start = await window.__orvikPrepare();
        window.__orvikDispose();
        start();
      });
      await trigger.click();
      await menu.waitFor();
      await page.keyboard.press("Escape");
      await menu.waitFor({ state: "detached" });
      await settled(page);
      assert.equal(await menu.count(), 0, "the swapped-out client closed nothing a second time");
      assert.deepEqual(ourErrors(page), []);
      await page.close();
    });

    test("the server counter's chart fits its box after clicks", async () => {
      const page = await open("/server", width);
      const card = page.locator("main").getByText("Server counter:").locator("..");
      for (const [button, n] of [["+", 1], ["+", 2], ["−", 3]]) {
        await card.getByRole("button", { name: button, exact: true }).click();
        await page.waitForFunction((k) => document.querySelectorAll("main svg circle").length === k, n);
      }
      assertFits(await chartFits(page), "three clicks");
      await shot(page, `view-${width}-server`);
      assert.deepEqual(ourErrors(page), []);
      await page.close();
    });
  });
}
