// Both pages in headless Chromium under the release policy, talking to a
// real command host on a fresh vault.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { artifactPath, startHarness } from "./harness.mjs";

let harness;

before(async () => {
  harness = await startHarness();
});

after(async () => {
  const exit = await harness?.close();
  if (exit) assert.equal(exit.code, 0, `the command host exited badly: ${harness.host.stderr}`);
});

const text = (page, selector) => page.locator(selector).first().textContent();

/** The main window's frame: its navigation rail beside the title bar. */
const frameDrawn = (page) =>
  Promise.all([page.locator('nav[aria-label="Primary"]').waitFor(), page.locator(".mor-titlebar").waitFor()]);

test("both pages load under the release policy", async () => {
  for (const [path, label, drawn, title] of [
    ["/index.html", "main", frameDrawn, "Moraine"],
    ["/capture.html", "capture", (page) => page.locator("[data-capture-bar] textarea").waitFor(), "Quick capture"],
  ]) {
    const { page, response, problems, context } = await harness.open(path, { window: label });
    assert.equal(response.status(), 200);
    assert.equal(response.headers()["content-security-policy"], harness.server.policy);
    assert.match(harness.server.policy, /^default-src 'self'; script-src 'self'; /);
    await drawn(page);
    assert.equal(await page.title(), title);
    assert.equal(await page.evaluate(() => window.__morBridge.window), label);
    // Module scripts and the style sheet came from the page's own origin.
    const styled = await page.evaluate(() => getComputedStyle(document.body).margin);
    assert.equal(styled, "0px");
    assert.deepEqual(await page.evaluate(() => window.__morRefused), []);
    assert.deepEqual(problems, []);
    await page.screenshot({ path: artifactPath(`${label}-page.png`) });
    await context.close();
  }
});

test("an inline script, eval and new Function are refused", async () => {
  const { page, problems, context } = await harness.open("/index.html");
  await frameDrawn(page);
  const outcome = await page.evaluate(async () => {
    // Code the test runner evaluates may compile strings; code in a later task
    // of the page may not. So every attempt is made from a task of its own.
    await new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = resolve;
      channel.port2.postMessage(0);
    });
    const attempt = (run) => {
      try {
        return String(run());
      } catch (e) {
        return e.name;
      }
    };
    const script = document.createElement("script");
    script.textContent = "window.__inlineRan = true;";
    document.head.append(script);
    const found = {
      eval: attempt(() => eval("1 + 1")),
      newFunction: attempt(() => new Function("return 2")()),
    };
    // Refusals are reported as events, after the attempts.
    await new Promise((resolve) => {
      const check = () => window.__morRefused.length >= 3 && resolve();
      document.addEventListener("securitypolicyviolation", check);
      check();
    });
    return { ...found, inlineRan: window.__inlineRan === true, refused: window.__morRefused };
  });
  assert.equal(outcome.inlineRan, false);
  assert.equal(outcome.eval, "EvalError");
  assert.equal(outcome.newFunction, "EvalError");
  const directives = outcome.refused.map((r) => r.directive).sort();
  assert.deepEqual(directives, ["script-src", "script-src", "script-src-elem"]);
  assert.ok(problems.some((p) => /Content Security Policy/.test(p)), problems.join("\n"));
  await context.close();
});

test("nothing loads from another origin", async () => {
  const { page, context } = await harness.open("/index.html");
  await frameDrawn(page);
  const outside = "http://localhost:9/x";
  const outcome = await page.evaluate(async (url) => {
    const fetched = await fetch(url).then(
      () => "fetched",
      (e) => e.name,
    );
    const script = await new Promise((resolve) => {
      const s = document.createElement("script");
      s.src = url + ".js";
      s.onload = () => resolve("loaded");
      s.onerror = () => resolve("refused");
      document.head.append(s);
    });
    // Refusals are reported as events; wait for both.
    await new Promise((resolve) => {
      const check = () => window.__morRefused.length >= 2 && resolve();
      document.addEventListener("securitypolicyviolation", check);
      check();
    });
    return { fetched, script, refused: window.__morRefused.map((r) => r.directive).sort() };
  }, outside);
  assert.equal(outcome.fetched, "TypeError");
  assert.equal(outcome.script, "refused");
  assert.deepEqual(outcome.refused, ["connect-src", "script-src-elem"]);
  await context.close();
});

test("the main page shows the vault through the host and follows its changes", async () => {
  const { page, problems, context } = await harness.open("/index.html");
  await frameDrawn(page);
  const facts = page.locator('[role="dialog"] [data-value="vault-facts"]');
  const openSettings = async () => {
    await page.locator('nav[aria-label="Primary"] button[aria-label="Settings"]').click();
    await facts.waitFor();
  };
  await openSettings();
  assert.match(await facts.textContent(), /^0 contexts · 0 notes · 0 captures · 0 checkpoints · /);
  assert.equal(await text(page, '[role="dialog"] [data-value="vault-path"]'), `${harness.dataDir}/vault`);
  await page.keyboard.press("Escape");
  await facts.waitFor({ state: "detached" });

  // A bare-text rejection reaches the page as it was sent.
  const rejection = await page.evaluate(() => window.__morBridge.invoke("no_such_command", {}).catch((r) => r));
  assert.equal(rejection, "Command no_such_command not found");

  // A write through the host makes it send mor://changed: the page's data store reads the
  // contexts again, and the dialog, opened again, reads the new count.
  const created = await page.evaluate(() =>
    window.__morBridge.invoke("context_create", { input: { title: "First context" } }).catch((r) => ({ rejected: r })),
  );
  assert.equal(created.rejected, undefined, JSON.stringify(created.rejected));
  await openSettings();
  assert.match(await facts.textContent(), /^1 contexts · /);
  await page.keyboard.press("Escape");
  // What the frame shows of the vault follows without asking: the Inbox button's count.
  const badge = page.locator('nav[aria-label="Primary"] [data-inbox-badge]');
  assert.equal(await badge.count(), 0);
  const captured = await page.evaluate(() =>
    window.__morBridge
      .invoke("capture_create", { input: { text: "Call the printer" } })
      .catch((r) => ({ rejected: r })),
  );
  assert.equal(captured.rejected, undefined, JSON.stringify(captured.rejected));
  await page.locator('nav[aria-label="Primary"] [data-inbox-badge]', { hasText: /^1$/ }).waitFor();
  assert.deepEqual(problems, []);
  await page.screenshot({ path: artifactPath("main-page-vault.png") });
  await context.close();
});

// The file dialog's choice and a drop hand paths to the main page, which can
// attach them; a path the page was never handed is refused.
test("chosen and dropped files can be attached, others cannot", async () => {
  const chosen = join(harness.dataDir, "trip plan.txt");
  const dropped = join(harness.dataDir, "map.txt");
  const other = join(harness.dataDir, "private.txt");
  for (const file of [chosen, dropped, other]) writeFileSync(file, `the words of ${file}`);
  const { page, context } = await harness.open("/index.html");
  try {
    await page.waitForFunction(() => !!window.__morBridge);
    await page.evaluate(() => {
      window.__drops = [];
      window.__morBridge.listen("mor://drag-drop", (e) => window.__drops.push(e));
    });
    harness.answerFileDialog([chosen]);
    const picked = await page.evaluate(() => window.__morBridge.shell.openFiles());
    assert.deepEqual(picked, [chosen]);

    await harness.dropFiles([dropped], { x: 300, y: 200 });
    await page.waitForFunction(() => window.__drops.some((e) => e.type === "drop"));
    const drops = await page.evaluate(() => window.__drops);
    assert.deepEqual(drops.map((e) => e.type), ["enter", "over", "drop"]);
    assert.deepEqual(drops[2].paths, [dropped]);

    const outcome = await page.evaluate(async ([a, b, c]) => {
      const bridge = window.__morBridge;
      const ctx = await bridge.invoke("context_create", { input: { title: "Trip" } });
      const refs = await bridge.invoke("ref_add_attachments", { context_id: ctx.id, paths: [a, b] });
      const refused = await bridge.invoke("ref_add_attachments", { context_id: ctx.id, paths: [c] }).catch((e) => e);
      return { titles: refs.map((r) => r.title), refused };
    }, [chosen, dropped, other]);
    assert.deepEqual(outcome.titles, ["trip plan.txt", "map.txt"]);
    assert.equal(outcome.refused.code, "invalid");
    assert.match(outcome.refused.message, /was not chosen in the file dialog or dropped on the window/);
  } finally {
    await context.close();
  }
});
