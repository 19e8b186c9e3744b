// Runs the browser tests with node's test runner: node pages/e2e/run.mjs
import { spawnSync } from "node:child_process";
import { readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { missingPrerequisites } from "./harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const missing = missingPrerequisites();
if (missing.length) {
  console.error(`The browser tests cannot run:\n- ${missing.join("\n- ")}`);
  process.exit(1);
}
const files = readdirSync(here)
  .filter((name) => name.endsWith(".test.mjs"))
  .sort()
  .map((name) => join(here, name));
// A test that waits on something that never comes fails alone, by name, instead of holding the suite.
const { status, signal } = spawnSync(process.execPath, ["--test", "--test-reporter=spec", "--test-timeout=300000", ...files], {
  stdio: "inherit",
});
process.exit(status ?? (signal ? 1 : 0));
