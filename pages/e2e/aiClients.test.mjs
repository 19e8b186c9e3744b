// The Settings dialog's AI clients section in Chromium against a real command
// host whose tokens go to a private keyring: adding an app shows its
// configuration first, proposals ask before they are allowed, a context left
// out and let in again replaces the card, Hide takes the token off the page,
// and removing reloads the list.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, realpathSync } from "node:fs";
import { dirname, join } from "node:path";
import { after, before, test } from "node:test";
import { artifactPath, paths } from "./harness.mjs";
import { harnessWithKeyring } from "./testKeyring.mjs";

const shared = harnessWithKeyring({ before, after, assert });
const ask = (cmd, args) => shared.ask(cmd, args);

/** Turns a context's AI on in the host's vault, as the context's switch does. */
function turnAiOn(contextId) {
  const db = join(shared.harness.dataDir, "vault", "moraine.db");
  const sql = `INSERT INTO context_ai_policy(context_id, enabled, created_at, updated_at) VALUES ('${contextId}', 1, 1, 1)`;
  execFileSync("sqlite3", ["-cmd", ".timeout 5000", db, sql]);
}

async function openSection() {
  const opened = await shared.harness.open("/index.html", { viewport: { width: 1200, height: 900 } });
  const { page } = opened;
  await page.locator('nav[aria-label="Primary"]').waitFor();
  await page.keyboard.press("Control+,");
  const section = page.locator("[data-setting-mcp]");
  await section.waitFor();
  return { ...opened, section };
}

const card = (section, id) => section.locator(`[data-mcp-client="${id}"]`);

test("adding an app shows its configuration above it, and Hide takes the token off the page", async () => {
  const { page, problems, context, section } = await openSection();
  await section.locator("[data-mcp-name]").fill("   ");
  await section.locator("[data-mcp-add]").click();
  await page.locator("[data-toast]", { hasText: "Give the client a name" }).waitFor();
  assert.equal((await ask("mcp_clients")).length, 0, "nothing was registered");

  await section.locator("[data-mcp-name]").fill("  Desk helper ");
  await section.locator("[data-mcp-add]").click();
  const panel = section.locator("[data-mcp-config]");
  await panel.waitFor();
  const [added] = await ask("mcp_clients");
  assert.equal(added.name, "Desk helper");
  assert.equal(await panel.getAttribute("data-mcp-config"), added.id);
  const shown = JSON.parse(await panel.locator("[data-mcp-json]").textContent());
  const token = shown.mcpServers.moraine.env.MOR_MCP_TOKEN;
  assert.match(token, /^[0-9a-f]{64}$/);
  assert.equal(shown.mcpServers.moraine.env.MOR_MCP_CLIENT, added.id);
  assert.equal(await section.locator("[data-mcp-name]").inputValue(), "");
  // The warning about the relay shows exactly when mor-mcp is not beside the host.
  const relayBuilt = existsSync(join(dirname(paths.host), "mor-mcp"));
  assert.equal(shown.mcpServers.moraine.command, join(realpathSync(dirname(paths.host)), "mor-mcp"));
  assert.equal(await panel.locator("[data-mcp-no-shim]").count(), relayBuilt ? 0 : 1);

  await section.locator("[data-mcp-name]").fill("Second app");
  await section.locator("[data-mcp-add]").click();
  await section.locator("[data-mcp-client]").nth(1).waitFor();
  const order = await section.locator("[data-mcp-client]").evaluateAll((cards) => cards.map((c) => c.dataset.mcpClient));
  const [second] = await ask("mcp_clients");
  assert.deepEqual(order, [second.id, added.id], "the newest first");
  await section.locator("[data-mcp-client]").first().scrollIntoViewIfNeeded();
  await page.screenshot({ path: artifactPath("ai-clients-section.png") });

  // The panel shows the newest one now; Hide takes its token off the page, and nothing kept either.
  const shownToken = JSON.parse(await panel.locator("[data-mcp-json]").textContent()).mcpServers.moraine.env.MOR_MCP_TOKEN;
  assert.notEqual(shownToken, token);
  await panel.locator("[data-mcp-config-close]").click();
  await panel.waitFor({ state: "detached" });
  const html = await page.content();
  const stored = await page.evaluate(() => JSON.stringify(localStorage) + JSON.stringify(sessionStorage));
  for (const t of [token, shownToken]) {
    assert.ok(!html.includes(t), "the token is gone from the page");
    assert.ok(!stored.includes(t), "no page storage holds the token");
  }

  // Shown again, it is the same token.
  await card(section, added.id).locator("[data-mcp-show-config]").click();
  await panel.waitFor();
  assert.equal(JSON.parse(await panel.locator("[data-mcp-json]").textContent()).mcpServers.moraine.env.MOR_MCP_TOKEN, token);
  assert.deepEqual(problems, []);
  await context.close();
});

test("proposals are allowed only after the confirmation, and a context left out and let in replaces the card", async () => {
  const plan = (await ask("context_create", { input: { title: "Plan" } })).id;
  await ask("context_create", { input: { title: "Errands" } });
  turnAiOn(plan);
  const client = (await ask("mcp_client_add", { name: "Reader app" })).client;
  const { problems, context, section } = await openSection();
  const mine = card(section, client.id);
  await mine.waitFor();
  const summary = mine.locator("[data-mcp-summary]");
  assert.equal(await summary.textContent(), "1 context readable, 1 with AI off.");

  await mine.locator("[data-mcp-propose]").click();
  await mine.locator("[data-mcp-propose-confirm]").waitFor();
  assert.equal(await mine.locator("[data-mcp-propose]").isChecked(), false, "not ticked before Allow");
  assert.equal((await ask("mcp_clients")).find((c) => c.id === client.id).may_propose, false);
  await mine.locator("[data-mcp-propose-yes]").click();
  await mine.locator("[data-mcp-propose]:checked").waitFor();
  assert.equal((await ask("mcp_clients")).find((c) => c.id === client.id).may_propose, true);
  await mine.locator("[data-mcp-propose]").click();
  await mine.locator("[data-mcp-propose]:not(:checked)").waitFor();
  assert.equal((await ask("mcp_clients")).find((c) => c.id === client.id).may_propose, false);

  const row = mine.locator(`[data-mcp-context="${plan}"]`);
  assert.equal(await row.getAttribute("data-mcp-state"), "available");
  await row.click();
  await mine.locator(`[data-mcp-context="${plan}"][data-mcp-state="excluded"]`).waitFor();
  assert.equal(await summary.textContent(), "0 contexts readable, 1 left out, 1 with AI off.");
  await mine.getByText("· left out for this app").waitFor();
  await row.click();
  await mine.locator(`[data-mcp-context="${plan}"][data-mcp-state="available"]`).waitFor();
  assert.equal(await summary.textContent(), "1 context readable, 1 with AI off.");
  const off = mine.locator('[data-mcp-state="ai_off"]');
  assert.equal(await off.isDisabled(), true);

  await mine.locator("[data-mcp-log-load]").click();
  await mine.locator("[data-mcp-log]").getByText("Nothing yet.").waitFor();
  assert.equal(await mine.locator("[data-mcp-log-load]").textContent(), "Refresh what it read");
  assert.deepEqual(problems, []);
  await context.close();
});

test("removing a client asks first and reloads the list without it", async () => {
  const client = (await ask("mcp_client_add", { name: "Short-lived app" })).client;
  const { problems, context, section } = await openSection();
  const mine = card(section, client.id);
  await mine.locator("[data-mcp-remove]").click();
  await mine.locator("[data-mcp-removing]").waitFor();
  await mine.getByRole("button", { name: "Keep" }).click();
  await mine.locator("[data-mcp-remove]").waitFor();
  await mine.locator("[data-mcp-remove]").click();
  await mine.locator("[data-mcp-remove-confirm]").click();
  await mine.waitFor({ state: "detached" });
  const listed = (await ask("mcp_clients")).find((c) => c.id === client.id);
  assert.notEqual(listed.revoked_at, null, "still listed by the program, as removed");
  assert.deepEqual(problems, []);
  await context.close();
});
