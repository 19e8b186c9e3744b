// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { settle } from "../../../frame/testing/fakeBridge";
import type { Toaster } from "../../../frame/ui/toast";
import { AiClientsSettings } from "./AiClientsSettings";
import type { AiClient, ClientConfig } from "./aiClientTypes";
import type { ClientCommands } from "./clientCommands";

afterEach(cleanup);

const client = (id: string, over: Partial<AiClient> = {}): AiClient => ({
  id,
  name: `App ${id}`,
  created_at: 1,
  revoked_at: null,
  may_propose: false,
  contexts: [{ context_id: "c1", context_title: "Plan", ai_enabled: true, excluded: false }],
  ...over,
});
const configOf = (c: AiClient, over: Partial<ClientConfig> = {}): ClientConfig => ({
  client: c,
  command: "/opt/app/mor-mcp",
  command_found: true,
  pipe: "/run/mcp-0.sock",
  token: "ab".repeat(32),
  json: `{"token": "${"ab".repeat(32)}"}`,
  ...over,
});

function setUp(
  answers: Partial<Record<keyof ClientCommands["mcp"], (...args: unknown[]) => unknown>>,
  copy: (text: string) => Promise<void> = () => Promise.resolve(),
) {
  const calls: string[] = [];
  const errors: string[] = [];
  const infos: string[] = [];
  const toaster: Toaster = { info: (t) => void infos.push(t), error: (t) => void errors.push(t) };
  const answer =
    (name: keyof ClientCommands["mcp"]) =>
    (...args: unknown[]) => {
      calls.push(`${name} ${JSON.stringify(args)}`);
      const reply = answers[name];
      if (!reply) return Promise.reject(new Error(`unexpected ${name}`));
      try {
        return Promise.resolve(reply(...args));
      } catch (e) {
        return Promise.reject(e as Error);
      }
    };
  const commands: ClientCommands = {
    mcp: {
      clients: answer("clients"),
      add: answer("add"),
      config: answer("config"),
      remove: answer("remove"),
      allowProposals: answer("allowProposals"),
      include: answer("include"),
      exclude: answer("exclude"),
      log: answer("log"),
    } as ClientCommands["mcp"],
    context: { list: () => Promise.resolve([{ id: "c1", title: "Plan", archived_at: null }]) },
  };
  render(<AiClientsSettings commands={commands} toaster={toaster} copy={copy} />);
  return { calls, errors, infos };
}

const click = (name: string) => fireEvent.click(screen.getByRole("button", { name }));
const refused = (message: string) => () => {
  throw new Error(message);
};

describe("AiClientsSettings", () => {
  it("shows live clients only, and a failed load as its error line", async () => {
    setUp({ clients: () => [client("k1"), client("k2", { revoked_at: 5 })] });
    await act(settle);
    expect(document.querySelectorAll("[data-mcp-client]").length).toBe(1);
    cleanup();
    setUp({ clients: refused("the vault is not open") });
    await act(settle);
    expect(screen.getByText("the vault is not open")).toBeTruthy();
  });

  it("refuses a blank name without a call and sends a name trimmed", async () => {
    const added = client("k9", { name: "Desk helper" });
    const { calls, errors } = setUp({ clients: () => [client("k1")], add: () => configOf(added) });
    await act(settle);
    const field = screen.getByLabelText("Client name");
    fireEvent.change(field, { target: { value: "   " } });
    click("Add client");
    expect(errors).toEqual(["Give the client a name, for example “My AI app on this PC”."]);
    fireEvent.change(field, { target: { value: "  Desk helper " } });
    click("Add client");
    await act(settle);
    expect(calls).toContain('add ["Desk helper"]');
    const cards = [...document.querySelectorAll("[data-mcp-client]")].map((c) => c.getAttribute("data-mcp-client"));
    expect(cards).toEqual(["k9", "k1"]);
    expect(document.querySelector("[data-mcp-config]")?.getAttribute("data-mcp-config")).toBe("k9");
    expect((field as HTMLInputElement).value).toBe("");
    expect(document.querySelector("[data-mcp-no-shim]")).toBeNull();
    click("Hide");
    expect(document.body.innerHTML).not.toContain("ab".repeat(32));
  });

  it("keeps the removal question open when the removal fails", async () => {
    const { errors } = setUp({ clients: () => [client("k1")], remove: refused("database error: disk full") });
    await act(settle);
    click("Remove client");
    click("Remove");
    await act(settle);
    expect(errors).toEqual(["database error: disk full"]);
    expect(document.querySelector("[data-mcp-removing]")).not.toBeNull();
  });

  it("says where the relay was looked for when it is missing", async () => {
    setUp({ clients: () => [client("k1")], config: () => configOf(client("k1"), { command_found: false }) });
    await act(settle);
    click("Show configuration");
    await act(settle);
    expect(document.querySelector("[data-mcp-no-shim]")?.textContent).toBe(
      "mor-mcp was not found beside this app (/opt/app/mor-mcp). Build it with cmake --build build --target mor-mcp, or use an installed version.",
    );
  });

  it("shows a context's labels by its state", async () => {
    const contexts = [
      { context_id: "a", context_title: "Off and out", ai_enabled: false, excluded: true },
      { context_id: "b", context_title: "Left out", ai_enabled: true, excluded: true },
      { context_id: "c", context_title: "Readable", ai_enabled: true, excluded: false },
    ];
    setUp({ clients: () => [client("k1", { contexts })] });
    await act(settle);
    const label = (id: string) =>
      document.querySelector(`[data-mcp-context="${id}"]`)?.closest("label")?.querySelector("[data-mcp-state-label]")
        ?.textContent ?? null;
    expect(label("a")).toBe("· AI is off (and left out for this app): turn it on in the context’s ⋯ menu");
    expect(label("b")).toBe("· left out for this app");
    expect(label("c")).toBeNull();
    const off = document.querySelector<HTMLInputElement>('[data-mcp-context="a"]');
    expect([off?.disabled, off?.checked]).toEqual([true, false]);
  });

  it("copies the configuration's text and says whether it could", async () => {
    const copied: string[] = [];
    const shown = configOf(client("k1"));
    let failing = false;
    const { errors, infos } = setUp({ clients: () => [client("k1")], config: () => shown }, (text) => {
      copied.push(text);
      return failing ? Promise.reject(new Error("denied")) : Promise.resolve();
    });
    await act(settle);
    click("Show configuration");
    await act(settle);
    click("Copy");
    await act(settle);
    failing = true;
    click("Copy");
    await act(settle);
    expect(copied).toEqual([shown.json, shown.json]);
    expect(infos).toEqual(["Copied. Paste it into your MCP client’s configuration."]);
    expect(errors).toEqual(["Could not copy: select the text and copy it."]);
  });

  it("a client without contexts says so", async () => {
    setUp({ clients: () => [client("k1", { contexts: [] })] });
    await act(settle);
    expect(document.querySelector("[data-mcp-no-contexts]")?.textContent).toBe("You have no contexts yet.");
  });
});
