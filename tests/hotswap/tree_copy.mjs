// A throw-away copy of the framework's sources with its own wasm32 and host build trees, for whatever
// drives the real watch mode end to end (the hot-swap test, the edit-loop benchmark): the
// repository's own files are never written, every edit and every build output lands in the copy.
//
//   const root = makeRoot("vorn-hotswap-", cmake);   // configured and built: a first build is a no-op
//   saveAtomically(path.join(root, "cmd/examples/pellix/app/pages.cpp"), text);
//   fs.rmSync(root, { recursive: true, force: true });
//
// A copy left by a run that was killed first is swept by the next makeRoot of the same prefix.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import { repoRoot, tempDir } from "../browser/harness.mjs";

// A cold wasm32 build of the client on a loaded 2-core machine: minutes, not seconds.
export const setupPatience = 20 * 60 * 1000;

// What the client and server builds read: the build description and every package they link.
// The top-level build also requires the tests and benchmarks folders to be there.
const copiedSources = ["CMakeLists.txt", "CMakePresets.json", "cmake", "platform", "vdom", "webui",
  "wasmdevserver", "httputil", "rsc", "route", "wasmruntime", "cmd", "tests", "bench"];
// Build outputs in the example's web root: the copy makes its own (the shim is staged by watch
// mode itself, as on a fresh checkout).
const buildOutputs = new Set(["app.wasm", "app.wasm.next", "app.css", "wasm_exec.js"].map((f) => path.join("cmd/examples/pellix/wwwroot", f)));

const ownerFile = ".vorn-owner-pid";

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch (e) {
    return e.code === "EPERM";
  }
}

// Copies left behind by a run that was killed before it could clean up (a CTest timeout kills
// the process tree without warning).
function sweepStaleRoots(prefix) {
  for (const name of fs.readdirSync(os.tmpdir())) {
    if (!name.startsWith(prefix)) continue;
    const dir = path.join(os.tmpdir(), name);
    let owner = 0;
    try {
      owner = Number(fs.readFileSync(path.join(dir, ownerFile), "utf8"));
    } catch {}
    if (owner && !alive(owner)) fs.rmSync(dir, { recursive: true, force: true });
  }
}

function run(what, cmd, args, cwd) {
  const r = spawnSync(cmd, args, { cwd, encoding: "utf8", timeout: setupPatience, maxBuffer: 64 << 20 });
  if (r.error || r.status !== 0) {
    const out = `${r.stdout || ""}${r.stderr || ""}`.slice(-4000);
    throw new Error(`${what} failed (${r.error ? r.error.message : `exit ${r.status}`}):\n${out}`);
  }
}

// The server program the copy's host tree builds: the one to start over the copy, as the dev
// script starts the tree's own. Every build rebuilds it, and the running server hands over to it
// (a server started from another program would keep serving the code it was built from).
export const copyServer = (root) => path.join(root, "build/dev/bin/pellix");

// The temp root: sources, the repository's node_modules (the stylesheet step runs Tailwind from
// there), and configured and built wasm32 and host trees, so that the server's first build is a
// no-op.
export function makeRoot(prefix, cmake = "cmake") {
  sweepStaleRoots(prefix);
  const root = tempDir(prefix);
  fs.writeFileSync(path.join(root, ownerFile), String(process.pid));
  for (const src of copiedSources) {
    fs.cpSync(path.join(repoRoot, src), path.join(root, src), {
      recursive: true,
      filter: (from) => !buildOutputs.has(path.relative(repoRoot, from)),
    });
  }
  fs.symlinkSync(path.join(repoRoot, "node_modules"), path.join(root, "node_modules"));
  run("configuring the copy's wasm tree", cmake, ["--preset", "wasm"], root);
  const jobs = String(Math.min(4, os.availableParallelism ? os.availableParallelism() : os.cpus().length));
  run("building pellix_client in the copy", cmake, ["--build", "build/wasm", "--target", "pellix_client", "-j", jobs], root);
  // The dev server's own host tree, which its server step rebuilds (the "dev" preset).
  run("configuring the copy's host tree", cmake, ["--preset", "dev"], root);
  run("building pellix in the copy", cmake, ["--build", "build/dev", "--target", "pellix", "wasmgen", "-j", jobs], root);
  return root;
}

// Replaces a file in one step, as many editors save: a poll must never see it half written (a
// truncated page source would be one more, differently failing, build in the middle of a step).
// The temporary name is not one the watch covers, so it wakes nothing.
export function saveAtomically(file, content) {
  const tmp = `${file}.saving`;
  fs.writeFileSync(tmp, content);
  fs.renameSync(tmp, file);
}
