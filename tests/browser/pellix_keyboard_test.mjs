// The kit's modal and menu used by keyboard alone, in headless Chromium against the real pellix
// server (-watch=false): where focus goes when each opens, how Tab and the arrow keys move
// inside, and where focus returns when each closes. (Escape and a click outside closing them
// are in pellix_view_test.mjs.)
//
//   node tests/browser/pellix_keyboard_test.mjs <pellix binary>
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { openStarted, ourErrors, repoRoot, serveExample, settled, stopServedExample } from "./harness.mjs";

const pellix = path.resolve(process.argv[2] || path.join(repoRoot, "build/default/bin/pellix"));

let served, browser, server;
before(async () => {
  served = await serveExample(pellix, "vorn-keyboard-");
  ({ browser, server } = served);
});
after(() => stopServedExample(served));

const open = (p) => openStarted(browser, server.url + p);


// What has focus: its text (or tag), and whether it lies inside the open dialog or menu.
const focused = (page) => page.evaluate(() => {
  const el = document.activeElement;
  return {
    text: (el.textContent || "").trim() || el.localName,
    inDialog: !!el.closest("dialog"),
    inMenu: !!el.closest('[role="menu"]'),
    role: el.getAttribute("role"),
  };
});

async function press(page, key) {
  await page.keyboard.press(key);
  await settled(page);
}

describe("keyboard", () => {
  test("the modal takes focus when it opens, keeps Tab and Shift+Tab inside, and gives focus back to its opener", async () => {
    const page = await open("/kit");
    const dialog = page.locator("dialog");
    const opener = page.getByRole("button", { name: "Open modal" });
    for (const closeKey of ["Escape", "Enter"]) {
      await opener.focus();
      await press(page, "Enter");
      await dialog.waitFor();
      let f = await focused(page);
      assert.ok(f.inDialog, `${closeKey} round: focus moved into the modal (on "${f.text}")`);
      assert.equal(await page.evaluate(() => document.activeElement === document.querySelector("dialog button")), true,
        "on its first control, the close button");
      for (const key of ["Tab", "Tab", "Tab", "Shift+Tab", "Shift+Tab", "Shift+Tab"]) {
        await press(page, key);
        f = await focused(page);
        assert.ok(f.inDialog, `after ${key}, focus is still inside the modal (on "${f.text}")`);
      }
      // Escape closes it from anywhere inside; Enter on the focused close button closes it too.
      await press(page, closeKey);
      await dialog.waitFor({ state: "detached" });
      await settled(page);
      f = await focused(page);
      assert.equal(f.text, "Open modal", `after ${closeKey}, focus is back on the control that opened the modal`);
    }
    assert.deepEqual(ourErrors(page), []);
    await page.close();
  });

  test("the menu opened from the keyboard focuses its first item, arrows and Home/End move, Escape and a choice return to the trigger", async () => {
    const page = await open("/kit");
    const menu = page.locator("[role=menu]");
    const trigger = page.getByRole("button", { name: "Menu ▾" });
    const live = await page.getByText(/^Live: /).textContent();

    await trigger.focus();
    await press(page, "Enter");
    await menu.waitFor();
    let f = await focused(page);
    assert.deepEqual([f.text, f.role], ["Profile", "menuitem"], "Enter opened the menu with its first item focused");
    const scrolled = await page.evaluate(() => scrollY);
    const moves = [
      ["ArrowDown", "Settings"], ["ArrowDown", "Sign out"], ["ArrowDown", "Profile"], ["ArrowUp", "Sign out"],
      ["ArrowUp", "Settings"], ["Home", "Profile"], ["End", "Sign out"],
    ];
    for (const [key, want] of moves) {
      await press(page, key);
      f = await focused(page);
      assert.equal(f.text, want, `${key} moves to ${want}`);
    }
    assert.equal(await page.evaluate(() => scrollY), scrolled, "the arrow keys did not scroll the page");
    await press(page, "Escape");
    await menu.waitFor({ state: "detached" });
    await settled(page);
    assert.equal((await focused(page)).text, "Menu ▾", "Escape returns focus to the trigger");

    // Space opens it as Enter does; choosing an item with Enter closes it, focus on the trigger.
    await press(page, "Space");
    await menu.waitFor();
    assert.equal((await focused(page)).text, "Profile");
    await press(page, "ArrowDown");
    await press(page, "Enter");
    await menu.waitFor({ state: "detached" });
    await settled(page);
    assert.equal((await focused(page)).text, "Menu ▾", "choosing an item returns focus to the trigger");

    // ArrowDown and ArrowUp on the closed menu's trigger open it at the first and the last item.
    await press(page, "ArrowDown");
    await menu.waitFor();
    assert.equal((await focused(page)).text, "Profile", "ArrowDown on the trigger opens at the first item");
    await press(page, "Escape");
    await menu.waitFor({ state: "detached" });
    await press(page, "ArrowUp");
    await menu.waitFor();
    assert.equal((await focused(page)).text, "Sign out", "ArrowUp on the trigger opens at the last item");
    await press(page, "Escape");
    await menu.waitFor({ state: "detached" });
    await settled(page);
    assert.equal((await focused(page)).text, "Menu ▾");

    // Opened by the mouse, the menu leaves focus where the click put it.
    await trigger.click();
    await menu.waitFor();
    await settled(page);
    assert.equal((await focused(page)).inMenu, false, "a click opens the menu without moving focus into it");
    await trigger.click();
    await menu.waitFor({ state: "detached" });

    assert.equal(await page.getByText(/^Live: /).textContent(), live, "the keys changed nothing else");
    assert.deepEqual(ourErrors(page), []);
    await page.close();
  });
});
