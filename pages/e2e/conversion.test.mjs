// The conversion dialog in Chromium against a command host whose connections point at the fake
// provider on 127.0.0.1, tried as a new user would: no ready connection, a remembered one that
// is no longer ready, the permission box before AI is turned on, then what will be sent; and
// the box another device on the network needs ticked.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { artifactPath } from "./harness.mjs";
import { harnessWithFakeProvider } from "./testKeyring.mjs";

const shared = harnessWithFakeProvider({ before, after, assert });
const ask = (cmd, args) => shared.ask(cmd, args);

async function removeAllConnections() {
  for (const c of (await ask("ai_settings_get")).connections) await ask("ai_connection_delete", { id: c.id });
}
const save = async (input) => (await ask("ai_connection_save", { input })).connections.at(-1).id;

async function contextWithThoughts(title) {
  const { id } = await ask("context_create", { input: { title } });
  for (const body of ["Plank spacing is uneven", "Order a second anchor"])
    await ask("entry_add", { input: { context_id: id, kind: "thought", body, parent_id: null } });
  await ask("context_switch", { to: id });
  return id;
}

async function openConvert(page, id) {
  await page.locator(`[data-context-header="${id}"]`).getByRole("button", { name: "Context actions" }).click();
  await page.getByRole("menuitem", { name: "Convert to notebook…" }).click();
  return page.getByRole("dialog", { name: "Convert to notebook" });
}

test("with no ready connection the dialog says where to add one", async () => {
  await removeAllConnections();
  const id = await contextWithThoughts("Rope bridge");
  const { page, problems, context } = await shared.harness.open("/index.html");
  const dialog = await openConvert(page, id);
  await dialog.getByText("No AI connection is ready.", { exact: false }).waitFor();
  assert.equal(await dialog.locator("[data-convert-connection]").count(), 0);
  await dialog.getByRole("button", { name: "Open Settings" }).click();
  await page.getByRole("dialog", { name: "Settings" }).waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test("a new user allows the connection for the context, then sees what will be sent", async () => {
  await removeAllConnections();
  const stale = await save({ kind: "openai", name: "Cloud", model: "scribe-large" });
  await save({ kind: "lm_studio", name: "Workbench", address: `${shared.fake.base}/v1`, model: "model-a", context_tokens: 4096 });
  const id = await contextWithThoughts("Cable car");
  const { page, problems, context, calls } = await shared.harness.open("/index.html", { storage: { "mor.ai.connection": stale } });
  const dialog = await openConvert(page, id);
  await dialog.getByRole("heading", { name: "AI is off for “Cable car”." }).waitFor();
  assert.equal(await dialog.locator("[data-convert-connection]").inputValue(), (await ask("ai_settings_get")).connections[1].id);
  await dialog.getByText("Turning AI on also lets the AI apps you registered (Settings → AI clients) read this context", { exact: false }).waitFor();
  await page.screenshot({ path: artifactPath("convert-permission.png") });
  assert.equal(calls.includes("ai_set_enabled"), false);
  assert.equal(calls.includes("ai_conversion_preview"), false);

  await dialog.getByRole("button", { name: "Turn AI on and allow “Workbench”" }).click();
  await dialog.getByRole("heading", { name: "What will be sent" }).waitFor();
  await dialog.getByText("2 thoughts, 0 answers, 0 notebook notes, 0 links and the context’s own fields", { exact: false }).waitFor();
  const enabledAt = calls.indexOf("ai_set_enabled");
  assert.ok(enabledAt > 0 && enabledAt < calls.indexOf("ai_conversion_preview"), calls.join(" "));
  assert.equal((await ask("ai_setting", { context_id: id })).enabled, true);
  assert.equal(await dialog.getByRole("button", { name: "Convert" }).isDisabled(), false);
  await page.screenshot({ path: artifactPath("convert-setup.png") });
  // The preview asked nothing of the provider.
  assert.deepEqual(await shared.fake.requests(), []);
  assert.deepEqual(problems, []);
  await context.close();
});

test("another device on the network is allowed only once the user ticks the box", async () => {
  await removeAllConnections();
  await save({ kind: "openai_compatible", name: "Study box", address: "http://192.168.7.20:8080/v1", model: "model-b", confirm_unencrypted_network: true });
  const id = await contextWithThoughts("Ferry times");
  await ask("ai_set_enabled", { context_id: id, enabled: true });
  const { page, problems, context } = await shared.harness.open("/index.html");
  const dialog = await openConvert(page, id);
  const allow = dialog.getByRole("button", { name: "Allow “Study box” for this context" });
  await allow.waitFor();
  assert.equal(await allow.isDisabled(), true);
  await dialog.getByRole("checkbox", { name: "Send to this other device on my network" }).check();
  assert.equal(await allow.isDisabled(), false);
  assert.deepEqual(problems, []);
  await context.close();
});
