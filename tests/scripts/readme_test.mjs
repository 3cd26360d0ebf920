// The README as a new user follows it from the top: the command that starts the development
// server is followed at once by the address to open, before anything else (the test command,
// an own app) comes between them.
//
//   node tests/scripts/readme_test.mjs
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");

// The README's blocks in order: an indented code block, or a paragraph (lines up to a blank one).
function blocks(text) {
  const out = [];
  for (const chunk of text.split(/\n\s*\n/)) {
    const lines = chunk.split("\n").filter((l) => l.trim() !== "");
    if (lines.length === 0) continue;
    const code = lines.every((l) => l.startsWith("    "));
    out.push({ code, text: lines.map((l) => (code ? l.slice(4) : l)).join("\n") });
  }
  return out;
}

test("the address to open comes right after the command that starts the server", () => {
  const all = blocks(fs.readFileSync(path.join(repoRoot, "README.md"), "utf8"));
  const start = all.findIndex((b) => b.code && b.text.trim() === "scripts/dev");
  assert.ok(start >= 0, "the README shows scripts/dev as a command of its own");
  const next = all[start + 1];
  assert.ok(next && !next.code, "a paragraph follows the command");
  assert.match(next.text, /^Then open http:\/\/localhost:8085\b/,
    `the paragraph after scripts/dev says where to look, not: ${JSON.stringify(next.text.slice(0, 80))}`);
  assert.equal(all.filter((b) => b.text.includes("Then open http://localhost:8085")).length, 1,
    "the address is given once");
});
