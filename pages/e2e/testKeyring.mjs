// A private Secret Service for a test file's command host: the repository's
// ai/testing/with_test_keyring.sh (a session bus and a gnome-keyring daemon of
// their own) kept running until stop(), never the user's bus or keyring.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { FakeProvider, kTestKeyring } from "./fakeProvider.mjs";
import { harnessForFile } from "./harness.mjs";

/** Starts the keyring; resolves with { env } for the host and stop(). */
export async function startTestKeyring() {
  // The inner shell names its bus and then waits for its input to end.
  const child = spawn(kTestKeyring, ["sh", "-c", 'printf "%s\\n" "$DBUS_SESSION_BUS_ADDRESS"; exec cat >/dev/null'], {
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

/**
 * `harnessForFile` whose command host keeps its tokens in a private keyring, stopped after the
 * file; `hostEnv`, when given, adds to the host's environment as it does there.
 */
export function harnessWithKeyring({ before, after, assert, hostEnv }) {
  let keyring;
  const shared = harnessForFile({
    before,
    after,
    assert,
    hostEnv: async (dataDir) => {
      keyring = await startTestKeyring();
      return { ...keyring.env, ...(hostEnv ? await hostEnv(dataDir) : {}) };
    },
  });
  after(() => keyring?.stop());
  return shared;
}

/**
 * `harnessWithKeyring` whose AI providers are the fake provider on 127.0.0.1, started before the
 * host and stopped after the file; the fake is `shared.fake` once the file's tests run.
 */
export function harnessWithFakeProvider({ before, after, assert }) {
  const shared = harnessWithKeyring({
    before,
    after,
    assert,
    hostEnv: async () => {
      shared.fake = await FakeProvider.start();
      return { MOR_AI_BASE_URL: shared.fake.base };
    },
  });
  after(() => shared.fake?.stop());
  return shared;
}
