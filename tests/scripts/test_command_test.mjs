// scripts/test builds with warnings as errors for its own run only: after it ends (passed,
// failed, stopped by a signal) every build tree of the checkout has the VORN_WERROR setting it
// had before, so the developer's own builds (scripts/dev) keep warnings as warnings.
//
// The real scripts/test runs, with real cmake and ctest, in a scratch checkout: a project of no
// language with the default and asan presets, whose one test records the setting it was built
// with and then passes, fails or waits to be stopped, and whose build can fail on request.
// scripts/setup and scripts/format-check are small stand-ins (no packages, no C++ to lay out).
//
//   node tests/scripts/test_command_test.mjs
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");

const files = {
  "CMakeLists.txt": `cmake_minimum_required(VERSION 3.25)
project(scratch NONE)
option(VORN_WERROR "treat compiler warnings as errors" OFF)
enable_testing()
add_custom_target(step ALL COMMAND sh \${CMAKE_SOURCE_DIR}/step.sh)
add_test(NAME probe COMMAND sh \${CMAKE_SOURCE_DIR}/probe.sh \${VORN_WERROR})
`,
  "step.sh": `test "$SCRATCH_BUILD" != fail\n`,
  "probe.sh": `echo "$1" >>"$SCRATCH_SEEN"
case "$SCRATCH_TEST" in
  fail) exit 1 ;;
  wait) : >"$SCRATCH_SEEN.waiting"; exec sleep 60 ;;
esac
`,
  "CMakePresets.json": JSON.stringify({
    version: 6,
    configurePresets: ["default", "asan"].map((name) => ({ name, generator: "Ninja", binaryDir: `\${sourceDir}/build/${name}` })),
    testPresets: ["default", "asan"].map((name) => ({ name, configurePreset: name })),
  }),
  "scripts/setup": `#!/usr/bin/env bash
set -euo pipefail
cd "$(dirname "$0")/.."
for p in default "$@"; do [ -f "build/$p/build.ninja" ] || cmake --preset "$p" >/dev/null; done
`,
  "scripts/format-check": "#!/usr/bin/env bash\nexit 0\n",
};

function scratchCheckout() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "vorn-test-command-"));
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    fs.writeFileSync(path.join(dir, name), text, { mode: 0o755 });
  }
  fs.copyFileSync(path.join(repoRoot, "scripts/test"), path.join(dir, "scripts/test"));
  fs.chmodSync(path.join(dir, "scripts/test"), 0o755);
  return dir;
}

function configure(dir, preset, werror) {
  const r = spawnSync("cmake", ["--preset", preset, `-DVORN_WERROR=${werror}`], { cwd: dir, encoding: "utf8" });
  assert.equal(r.status, 0, r.stderr);
}

function setting(dir, tree) {
  const cache = path.join(dir, "build", tree, "CMakeCache.txt");
  if (!fs.existsSync(cache)) return "no tree";
  return /^VORN_WERROR:BOOL=(.*)$/m.exec(fs.readFileSync(cache, "utf8"))?.[1] ?? "unset";
}

// Runs scripts/test in its own process group, as a shell runs a command; `stop` is a signal
// sent to that group once the probe is waiting.
function runTestCommand(dir, { stages, build = "", probe = "", stop = null }) {
  const seen = path.join(dir, "seen");
  const env = { ...process.env, VORN_TEST_STAGES: stages, SCRATCH_SEEN: seen, SCRATCH_BUILD: build, SCRATCH_TEST: probe };
  const child = spawn(path.join(dir, "scripts/test"), [], { cwd: dir, env, detached: true, stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  child.stdout.on("data", (d) => (output += d));
  child.stderr.on("data", (d) => (output += d));
  const timer = setInterval(() => {
    if (stop && fs.existsSync(`${seen}.waiting`)) {
      process.kill(-child.pid, stop);
      stop = null;
    }
  }, 50);
  return new Promise((resolve) => {
    child.on("close", (status, signal) => {
      clearInterval(timer);
      const builtWith = fs.existsSync(seen) ? fs.readFileSync(seen, "utf8").trim().split("\n") : [];
      resolve({ status, signal, output, builtWith });
    });
  });
}

const cases = [
  { name: "passed", before: { default: "OFF" }, stages: "default", status: 0, builtWith: ["ON"] },
  { name: "a tree the developer keeps strict", before: { default: "ON" }, stages: "default", status: 0, builtWith: ["ON"] },
  { name: "a test failed", before: { default: "OFF" }, stages: "default", probe: "fail", status: 1, builtWith: ["ON"] },
  { name: "the build failed", before: { default: "OFF" }, stages: "default", build: "fail", status: 1, builtWith: [] },
  { name: "stopped by SIGINT", before: { default: "OFF" }, stages: "default", probe: "wait", stop: "SIGINT", signal: "SIGINT", builtWith: ["ON"] },
  { name: "stopped by SIGTERM", before: { default: "OFF" }, stages: "default", probe: "wait", stop: "SIGTERM", signal: "SIGTERM", builtWith: ["ON"] },
  // A tree the run itself configures ends with the option's default, like one scripts/dev makes.
  { name: "two stages, one tree made by the run", before: { default: "OFF" }, stages: "default asan", status: 0, builtWith: ["ON", "ON"] },
];

for (const c of cases) {
  test(`each tree keeps its own warnings setting: ${c.name}`, async () => {
    const dir = scratchCheckout();
    try {
      for (const [tree, werror] of Object.entries(c.before)) configure(dir, tree, werror);
      const r = await runTestCommand(dir, c);
      const how = `\n--- scripts/test ---\n${r.output}`;
      if (c.signal) assert.equal(r.signal, c.signal, `ends by the signal that stopped it${how}`);
      else assert.equal(r.status, c.status, how);
      assert.deepEqual(r.builtWith, c.builtWith, `the run's own builds have warnings as errors${how}`);
      for (const tree of ["default", "asan"]) {
        const expected = c.before[tree] ?? (c.stages.includes(tree) ? "OFF" : "no tree");
        assert.equal(setting(dir, tree), expected, `build/${tree} after the run${how}`);
      }
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
}
