// An accessibility guard: axe-core (node_modules/axe-core) over every pellix page after the
// client took it over, and over the kit page with its modal and with its menu open, in headless
// Chromium against the real pellix server (-watch=false). The kit's and the pages' markup is
// fixed and causes a few violations of its own; they are listed below, each with the markup it
// comes from. Anything else (from the framework, the runtime or a new page) fails the test.
//
//   node tests/browser/pellix_axe_test.mjs <pellix binary>
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { openStarted, ourErrors, repoRoot, serveExample, stopServedExample } from "./harness.mjs";

const pellix = path.resolve(process.argv[2] || path.join(repoRoot, "build/default/bin/pellix"));
const axeSource = path.join(repoRoot, "node_modules/axe-core/axe.min.js");

// The violations the fixed markup causes: rule, which nodes, and where that markup comes from.
const knownViolations = [
  { rule: "page-has-heading-one", is: (n) => n.tag === "html", from: "the pages: each page's title is an h2, none has an h1" },
  { rule: "color-contrast", is: (n) => n.tag === "footer", from: "PublicLayout: the footer line is text-neutral-400 on white" },
  { rule: "color-contrast", is: (n) => n.classes.includes("text-neutral-400") && n.classes.includes("bg-transparent"),
    from: "Badge: the \"muted\" colour is text-neutral-400 on a transparent ground" },
  { rule: "color-contrast", is: (n) => n.inButtonWithTitle, from: "SegmentedButtons: an unselected option's label is too light for its ground" },
  { rule: "button-name", is: (n) => n.tag === "button" && n.ariaChecked, from: "ToggleSwitch: the switch is a button whose label is a sibling span" },
  { rule: "button-name", is: (n) => n.tag === "button" && !n.text && !n.inDialog, from: "Button: an icon-only button (Icon, no Text) has no label" },
  { rule: "button-name", is: (n) => n.tag === "button" && !n.text && n.inDialog, from: "Modal: the close button holds only the xmark icon" },
  { rule: "select-name", is: (n) => n.tag === "select", from: "FormSelect: the kit form's select has no label element tied to it" },
];

let served, browser, server;
before(async () => {
  served = await serveExample(pellix, "vorn-axe-");
  ({ browser, server } = served);
});
after(() => stopServedExample(served));

// The data page asks an outside service: refused at once, the same on every machine.
const open = (p) => openStarted(browser, server.url + p, (page) =>
  page.route((url) => !["127.0.0.1", "localhost"].includes(url.hostname), (route) => route.abort("internetdisconnected")));

// axe's violations on the page as it is now, one entry per node, described for the list above.
async function violations(page) {
  if (!(await page.evaluate(() => typeof window.axe === "object"))) await page.addScriptTag({ path: axeSource });
  return page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ["violations"] });
    return result.violations.flatMap((v) => v.nodes.map((n) => {
      const el = document.querySelector(n.target[0]);
      return {
        rule: v.id,
        target: n.target.join(" "),
        html: n.html.slice(0, 160),
        tag: el ? el.localName : "",
        classes: el ? [...el.classList] : [],
        text: el ? el.textContent.trim() : "",
        ariaChecked: !!(el && el.hasAttribute("aria-checked")),
        inDialog: !!(el && el.closest("dialog")),
        inButtonWithTitle: !!(el && el.closest("button[title]")),
      };
    }));
  });
}

// The entries of the list that some node matched, over the whole run.
const seen = new Set();

function assertOnlyKnown(found, where) {
  const unknown = [];
  for (const n of found) {
    const i = knownViolations.findIndex((k) => k.rule === n.rule && k.is(n));
    if (i < 0) unknown.push(n);
    else seen.add(i);
  }
  assert.deepEqual(unknown.map((n) => `${n.rule}: ${n.target}: ${n.html}`), [], `${where}: no violation beyond the known ones`);
}

describe("accessibility (axe-core)", () => {
  test("every page after take-over", async () => {
    for (const p of ["/", "/about", "/chart", "/data", "/kit", "/server"]) {
      const page = await open(p);
      if (p === "/data") await page.getByText("Fetch failed").waitFor();
      if (p === "/server") await page.getByText("Click + / − to plot").waitFor();
      assertOnlyKnown(await violations(page), p);
      assert.deepEqual(ourErrors(page), [], p);
      await page.close();
    }
  });

  test("the kit with its modal open, and with its menu open", async () => {
    const page = await open("/kit");
    await page.getByRole("button", { name: "Open modal" }).click();
    await page.locator("dialog").waitFor();
    assertOnlyKnown(await violations(page), "/kit, modal open");
    await page.keyboard.press("Escape");
    await page.locator("dialog").waitFor({ state: "detached" });
    await page.getByRole("button", { name: "Menu ▾" }).focus();
    await page.keyboard.press("Enter");
    await page.locator("[role=menu]").waitFor();
    assertOnlyKnown(await violations(page), "/kit, menu open");
    assert.deepEqual(ourErrors(page), []);
    await page.close();
  });

  test("every entry of the list still matches a node (a mended one goes, so the list stays exact)", () => {
    assert.deepEqual(knownViolations.filter((k, i) => !seen.has(i)).map((k) => k.from), []);
  });
});
