import { describe, expect, it } from "vitest";
import { FakeStorage } from "../appearance/fakes";
import { readDraft, writeDraft } from "./drafts";

describe("readDraft", () => {
  it.each([
    { stored: undefined, out: { text: "", mark: null } },
    { stored: "", out: { text: "", mark: null } },
    { stored: "old plain text", out: { text: "old plain text", mark: null } },
    { stored: '{"mor":1,"text":"hi","mark":"insight"}', out: { text: "hi", mark: "insight" } },
    { stored: '{"mor":1,"text":"hi","mark":"shout"}', out: { text: "hi", mark: null } },
    { stored: '{"mor":1,"mark":"fact"}', out: { text: "", mark: "fact" } },
    { stored: '{"mor":1,broken', out: { text: "", mark: null } },
    { stored: '{"text":"x"}', out: { text: '{"text":"x"}', mark: null } },
  ])("$stored", ({ stored, out }) => {
    const storage = new FakeStorage(stored === undefined ? {} : { k: stored });
    expect(readDraft("k", storage)).toEqual(out);
  });

  it("a refusing storage reads as empty", () => {
    const storage = new FakeStorage({ k: "x" });
    storage.failReads = true;
    expect(readDraft("k", storage)).toEqual({ text: "", mark: null });
  });
});

describe("writeDraft", () => {
  it.each([
    { draft: { text: "a", mark: null }, stored: '{"mor":1,"text":"a","mark":null}' },
    { draft: { text: "", mark: "action" as const }, stored: '{"mor":1,"text":"","mark":"action"}' },
    { draft: { text: "", mark: null }, stored: undefined },
  ])("$draft", ({ draft, stored }) => {
    const storage = new FakeStorage({ k: "before" });
    writeDraft("k", draft, storage);
    expect(storage.map.get("k")).toBe(stored);
    if (stored) expect(readDraft("k", storage)).toEqual(draft);
  });

  it("ignores a refusing storage", () => {
    const storage = new FakeStorage();
    storage.failWrites = true;
    expect(() => writeDraft("k", { text: "a", mark: null }, storage)).not.toThrow();
  });
});
