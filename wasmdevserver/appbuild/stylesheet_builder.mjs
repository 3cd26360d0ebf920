// The dev server's stylesheet builder: one Node process kept alive between builds, so a build's
// stylesheet costs a request instead of starting Node and loading tailwind again.
//
// Started in the directory the tailwindcss CLI would run in; paths are taken from there. One
// request per line on standard input, a JSON object:
//   {"input": "css/app.css", "output": "wwwroot/app.css.tmp"}
// and one answer each on standard output:
//   "ok\n"                      the output file holds the stylesheet
//   "error <n>\n" + n bytes     it failed; the bytes are what the CLI would have printed
// The stylesheet is the one `tailwindcss -i <input> -o <output>` writes, byte for byte: every
// request compiles the entry again and scans the sources again, as a fresh CLI run does (a
// compiler kept from the last request would keep every class it ever saw, so a class removed
// from the sources would stay). What the warm process saves is Node's start and tailwind's load.
// The process ends when its standard input does, so it never outlives the server that holds it.
import { readFile, writeFile, mkdir, stat } from "node:fs/promises";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";

import { compile } from "@tailwindcss/node";
import { clearRequireCache } from "@tailwindcss/node/require-cache";
import { Scanner } from "@tailwindcss/oxide";
// The colour library the CLI prints with, so the banner and the quoted paths take colour under
// the same settings (NO_COLOR, FORCE_COLOR, CI, a terminal) as the CLI's own.
import colors from "picocolors";

const require = createRequire(import.meta.url);
const version = JSON.parse(readFileSync(require.resolve("tailwindcss/package.json"), "utf8")).version;

// What a compile loaded through require (plugins, configs): dropped before the next compile so
// an edit of one is read again, as the CLI's watch mode does on a full rebuild.
let loadedLastTime = [];

// Tailwind's diagnostics go into the answer of a failed request rather than onto a stream
// nobody reads; standard output is the answers' alone.
let printed = "";
for (const name of ["log", "info", "warn", "error"]) {
  console[name] = (...args) => {
    printed += args.map(String).join(" ") + "\n";
  };
}

async function build(request) {
  const cwd = path.resolve(".");
  const input = path.resolve(cwd, request.input);
  const output = path.resolve(cwd, request.output);
  if (!(await stat(input).then(() => true, () => false))) {
    throw new UserError(`Specified input file ${quoted(shortPath(input))} does not exist.`);
  }
  if (input === output) {
    throw new UserError(
      `Specified input file ${quoted(shortPath(input))} and output file ${quoted(shortPath(output))} are identical.`,
    );
  }
  const css = await readFile(input, "utf-8");
  clearRequireCache(loadedLastTime);
  const dependencies = [input];
  loadedLastTime = dependencies;
  const compiler = await compile(css, {
    from: input,
    base: path.dirname(input),
    onDependency(file) {
      dependencies.push(file);
    },
  });
  // The sources the CLI scans: the entry's root (the working directory when it names none)
  // and its @source lines, never the node binary, always the entry itself.
  const sources = (
    compiler.root === "none" ? [] : compiler.root === null ? [{ base: cwd, pattern: "**/*", negated: false }] : [{ ...compiler.root, negated: false }]
  ).concat(compiler.sources);
  sources.push({ base: path.dirname(process.execPath), pattern: path.basename(process.execPath), negated: true });
  sources.push({ base: path.dirname(input), pattern: path.basename(input), negated: false });
  const scanner = new Scanner({ sources });
  const built = compiler.build(scanner.scan());
  await writeUnlessSame(output, built);
}

// As the CLI writes its output: an unchanged file is left alone (its time stamp too).
async function writeUnlessSame(file, text) {
  try {
    if ((await readFile(file, "utf8")) === text) return;
  } catch {}
  await mkdir(path.dirname(file), { recursive: true });
  await writeFile(file, text, "utf8");
}

// A failure the CLI reports in one plain line rather than in its error box.
class UserError extends Error {}

function shortPath(file) {
  let rel = path.relative(process.cwd(), file);
  if (!rel.startsWith("..")) rel = `.${path.sep}${rel}`;
  return rel.length > file.length ? file : rel;
}

// A path in a message, set off as the CLI sets it off.
function quoted(text) {
  const tick = colors.dim(colors.blue("`"));
  return `${tick}${colors.blue(text)}${tick}`;
}

// The CLI's failure text: its banner, then the error in a box with its causes below it. The box
// is coloured whatever the settings, as the CLI's is.
function failureText(err, printedBefore) {
  const mark = colors.italic(colors.bold(colors.blue("\u2248")));
  const banner = `${mark} tailwindcss ${colors.blue(`v${version}`)}\n\n` + printedBefore;
  if (err instanceof UserError) return banner + err.message + "\n";
  return banner + errorBox(err) + "\n";
}

function errorBox(err) {
  const dim = (s) => `\x1b[2m${s}\x1b[22m`;
  const red = (s) => `\x1b[31m${s}\x1b[39m`;
  const seen = new Set();
  const box = (e, depth) => {
    const indent = "  ".repeat(depth);
    const lines = [`${indent}${red(depth === 0 ? "Error:" : "Caused by:")}`, `${indent}${dim("\u250c")}`];
    for (const line of `${e}`.split("\n")) lines.push(`${indent}${dim("\u2502")} ${rejoinWords(line)}`);
    lines.push(`${indent}${dim("\u2514")}`);
    if (typeof e === "object" && e !== null && "cause" in e && e.cause != null && !seen.add(e).has(e.cause)) {
      lines.push(...box(e.cause, depth + 1));
    }
    return lines;
  };
  return box(err, 0).join("\n");
}

// The CLI wraps each line to the terminal's width; with no terminal it only drops the leading
// spaces, as its word splitting does.
function rejoinWords(line) {
  let out = "";
  let width = 0;
  for (const word of line.split(" ")) {
    out += (width ? " " : "") + word;
    width += word.replace(/\x1b\[[0-9;]*m/g, "").length + (width ? 1 : 0);
  }
  return width ? out : "";
}

function answer(text) {
  process.stdout.write(text);
}

// Requests are served one at a time, in the order they came.
let queue = Promise.resolve();
let pending = "";
process.stdin.setEncoding("utf8");
process.stdin.on("data", (chunk) => {
  pending += chunk;
  for (let nl = pending.indexOf("\n"); nl >= 0; nl = pending.indexOf("\n")) {
    const line = pending.slice(0, nl);
    pending = pending.slice(nl + 1);
    queue = queue.then(() => serve(line));
  }
});
process.stdin.on("end", () => {
  queue.then(() => process.exit(0));
});

async function serve(line) {
  printed = "";
  try {
    const request = JSON.parse(line);
    if (typeof request.input !== "string" || typeof request.output !== "string") {
      throw new UserError("a request needs an input and an output path");
    }
    await build(request);
    answer("ok\n");
  } catch (err) {
    const text = failureText(err, printed);
    answer(`error ${Buffer.byteLength(text)}\n${text}`);
  }
}
