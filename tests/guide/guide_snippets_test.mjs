// Every C++ block of docs/guide.md compiles as written, so the guide cannot drift from the code.
//
// The blocks go into a scratch copy of the example app: a block whose first line is a path
// comment ("// cmd/examples/pellix/app/hello.cpp") is written at that path (a new file: the guide
// never shows a file of the example as something else), any other block into a file of its own.
// A block whose path starts with "app/" is a file of an app made by scripts/new-app, and goes
// into a scratch copy of the template's app folder instead. wasmgen then regenerates each
// scratch app's route table and server-component wiring, so every directive the guide shows is
// one it accepts, and each block and the generated files compile (syntax and templates, no
// code) with the app's flags.
//
//   node guide_snippets_test.mjs <c++ compiler> <wasmgen> <framework root> <compile flags...>
import assert from "node:assert/strict";
import { execFile, execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

const [cxx, wasmgen, root, ...flags] = process.argv.slice(2);
if (!cxx || !wasmgen || !root) {
  console.error("usage: node guide_snippets_test.mjs CXX WASMGEN ROOT [FLAGS...]");
  process.exit(2);
}
const guide = path.join(root, "docs/guide.md");
const appDir = "cmd/examples/pellix/app";
// A new app's folder in the scratch tree; its sources include "app/...".
const newAppRoot = "new-app";
const newAppName = "my_app";

// The ```cpp blocks of the guide, with the line of their opening fence.
function cppBlocks(text) {
  const blocks = [];
  let open = null;
  text.split("\n").forEach((line, i) => {
    if (open === null && /^```cpp\s*$/.test(line)) open = { line: i + 1, lines: [] };
    else if (open !== null && /^```\s*$/.test(line)) {
      blocks.push({ line: open.line, code: open.lines.join("\n") + "\n" });
      open = null;
    } else if (open !== null) open.lines.push(line);
  });
  assert.equal(open, null, `docs/guide.md:${open && open.line}: a code block is never closed`);
  return blocks;
}

const blocks = cppBlocks(fs.readFileSync(guide, "utf8"));
let scratch;

// Compiles one file of the scratch tree; resolves to the compiler's output on failure, "" else.
// A header is compiled as the one line that includes it, as its users see it.
function compile(rel) {
  const inNewApp = rel.startsWith(`${newAppRoot}/`);
  const include = inNewApp ? rel.slice(newAppRoot.length + 1) : rel;
  let file = path.join(scratch, rel);
  if (rel.endsWith(".hpp")) {
    file = path.join(scratch, "guide", `${rel.replaceAll("/", "_")}.cpp`);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, `#include "${include}"\n`);
  }
  const base = inNewApp ? path.join(scratch, newAppRoot) : scratch;
  const args = [...flags, "-fsyntax-only", "-I", base, "-I", root, "-x", "c++", file];
  return new Promise((resolve) => {
    execFile(cxx, args, { maxBuffer: 16 << 20 }, (err, stdout, stderr) => {
      resolve(err ? `${stdout}${stderr}`.replaceAll(`${scratch}/`, "") || String(err) : "");
    });
  });
}

describe("docs/guide.md", () => {
  before(() => {
    scratch = fs.mkdtempSync(path.join(os.tmpdir(), "vorn-guide-"));
    fs.cpSync(path.join(root, appDir), path.join(scratch, appDir), { recursive: true });
    // The template's app folder, its placeholders filled as scripts/new-app fills them.
    const template = path.join(root, "scripts/app-template/app");
    for (const f of fs.readdirSync(template)) {
      const out = path.join(scratch, newAppRoot, "app", f);
      fs.mkdirSync(path.dirname(out), { recursive: true });
      fs.writeFileSync(out, fs.readFileSync(path.join(template, f), "utf8").replaceAll("@NAME@", newAppName));
    }
    blocks.forEach((b, i) => {
      const named = /^\/\/ ((?:[\w.-]+\/)*[\w.-]+\.(?:cpp|hpp))\s*$/.exec(b.code.split("\n")[0]);
      b.rel = named ? named[1] : `guide/block_${i + 1}_line_${b.line}.cpp`;
      if (b.rel.startsWith("app/")) b.rel = `${newAppRoot}/${b.rel}`;
      // wasmgen reads the app folders only: a directive elsewhere would go unchecked.
      assert.ok(!/^\s*\/\/ vorn:/m.test(b.code) || b.rel.startsWith(`${appDir}/`) || b.rel.startsWith(`${newAppRoot}/app/`),
        `docs/guide.md:${b.line}: a block with a directive starts with the path of its file in ${appDir}/ or a new app's app/`);
      const file = path.join(scratch, b.rel);
      assert.ok(!fs.existsSync(file), `docs/guide.md:${b.line}: ${b.rel} is a file of the example already`);
      fs.mkdirSync(path.dirname(file), { recursive: true });
      fs.writeFileSync(file, b.code);
    });
  });
  after(() => { if (scratch) fs.rmSync(scratch, { recursive: true, force: true }); });

  test("has the C++ blocks this test is meant to check", () => {
    assert.ok(blocks.length >= 4, `found ${blocks.length} \`\`\`cpp blocks`);
  });

  test("every directive it shows is accepted by wasmgen", () => {
    for (const dir of ["cmd/examples/pellix", newAppRoot]) {
      try {
        execFileSync(wasmgen, ["./app"], { cwd: path.join(scratch, dir), stdio: "pipe" });
      } catch (e) {
        assert.fail(`wasmgen refused the guide's app in ${dir}:\n${e.stderr}`);
      }
    }
  });

  for (const b of blocks) {
    test(`the block at line ${b.line} compiles as written`, async () => {
      const out = await compile(b.rel);
      assert.equal(out, "", `docs/guide.md:${b.line}: the block (as ${b.rel}) does not compile:\n${out}`);
    });
  }

  test("the route table and server wiring wasmgen makes from them compile", async () => {
    for (const dir of [appDir, `${newAppRoot}/app`]) {
      for (const f of ["routes.gen.cpp", "server.gen.cpp"]) {
        const out = await compile(`${dir}/${f}`);
        assert.equal(out, "", `${dir}/${f}:\n${out}`);
      }
    }
  });
});
