// A private Secret Service for a test file's command host: the repository's
// ai/testing/with_test_keyring.sh (a session bus and a gnome-keyring daemon of
// their own) kept running until stop(), never the user's bus or keyring.
import { spawn } from "node:child_process";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { harnessForFile } from "./harness.mjs";

const wrapper = join(resolve(dirname(fileURLToPath(import.meta.url)), "../.."), "ai/testing/with_test_keyring.sh");

/** Starts the keyring; resolves with { env } for the host and stop(). */
export async function startTestKeyring() {
  // The inner shell names its bus and then waits for its input to end.
  const child = spawn(wrapper, ["sh", "-c", 'printf "%s\\n" "$DBUS_SESSION_BUS_ADDRESS"; exec cat >/dev/null'], {
    stdio: ["pipe", "pipe", "inherit"],
    env: { ...process.env, MOR_TEST_KEYRING_INSIDE: "" },
  });
  const ended = new Promise((ok) => child.once("exit", ok));
  const address = await new Promise((ok, fail) => {
    createInterface({ input: child.stdout }).once("line", ok);
    child.once("exit", (code) => fail(new Error(`the test keyring did not start (${code})`)));
  });
  if (!address.startsWith("unix:")) throw new Error(`the test keyring named no bus: ${address}`);
  return {
    env: { DBUS_SESSION_BUS_ADDRESS: address },
    async stop() {
      child.stdin.end();
      await ended;
    },
  };
}

/** `harnessForFile` whose command host keeps its tokens in a private keyring, stopped after the file. */
export function harnessWithKeyring({ before, after, assert }) {
  let keyring;
  const shared = harnessForFile({
    before,
    after,
    assert,
    hostEnv: async () => {
      keyring = await startTestKeyring();
      return keyring.env;
    },
  });
  after(() => keyring?.stop());
  return shared;
}
