import { describe, expect, it } from "vitest";
import { clientReaders, offReadersText, onReadersText, type AiClientView } from "./contextAiTexts";

const client = (name: string, excludedFrom: string[] = [], revoked: number | null = null): AiClientView => ({
  name,
  revoked_at: revoked,
  contexts: excludedFrom.map((id) => ({ context_id: id, excluded: true })),
});

describe("the context AI dialog's texts", () => {
  const hint = "Change that per app in Settings → AI clients.";
  it.each([
    {
      what: "no clients",
      clients: [],
      on: `No AI app you registered can read it (none is registered yet). ${hint}`,
      off: "No AI app is registered yet; any you add later (Settings → AI clients) will be able to read this context, unless you leave it out for it.",
    },
    {
      what: "one client reading",
      clients: [client("Quill Desk")],
      on: `Quill Desk can read it through MCP. ${hint}`,
      off: "Quill Desk will be able to read this context through MCP, unless you leave it out for an app in Settings → AI clients.",
    },
    {
      what: "one client left out",
      clients: [client("Quill Desk", ["c1"])],
      on: `No AI app you registered can read it (you left it out for each of them). ${hint}`,
      off: "Quill Desk will be able to read this context through MCP (except where you left it out: 1), unless you leave it out for an app in Settings → AI clients.",
    },
    {
      what: "two clients, one left out",
      clients: [client("Quill Desk", ["c1"]), client("Otter Chat", ["c2"])],
      on: `Otter Chat can read it through MCP; you left it out for 1 other app. ${hint}`,
      off: "Quill Desk, Otter Chat will be able to read this context through MCP (except where you left it out: 1), unless you leave it out for an app in Settings → AI clients.",
    },
    {
      what: "three clients, two left out, a removed one not counted",
      clients: [client("A", ["c1"]), client("B"), client("C", ["c1"]), client("Gone", [], 5)],
      on: `B can read it through MCP; you left it out for 2 other apps. ${hint}`,
      off: "A, B, C will be able to read this context through MCP (except where you left it out: 2), unless you leave it out for an app in Settings → AI clients.",
    },
    {
      what: "two clients both reading",
      clients: [client("Quill Desk"), client("Otter Chat")],
      on: `Quill Desk, Otter Chat can read it through MCP. ${hint}`,
      off: "Quill Desk, Otter Chat will be able to read this context through MCP, unless you leave it out for an app in Settings → AI clients.",
    },
  ])("$what", ({ clients, on, off }) => {
    const readers = clientReaders(clients, "c1");
    expect(onReadersText(readers)).toBe(on);
    expect(offReadersText(readers)).toBe(off);
  });
});
