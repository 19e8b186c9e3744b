import { describe, expect, it, vi } from "vitest";
import { FakeStorage } from "../appearance/fakes";
import {
  kComposerContextKey,
  kOpenContextsKey,
  readComposerContext,
  readOpenContexts,
  writeComposerContext,
  writeOpenContexts,
} from "./openContexts";

describe("open contexts", () => {
  it.each([
    { stored: undefined, out: [] },
    { stored: '["a","b"]', out: ["a", "b"] },
    { stored: '["a",3,null,"b"]', out: ["a", "b"] },
    { stored: '{"a":1}', out: [] },
    { stored: "not json", out: [] },
  ])("reads $stored", ({ stored, out }) => {
    const storage = new FakeStorage(stored === undefined ? {} : { [kOpenContextsKey]: stored });
    expect(readOpenContexts(storage)).toEqual(out);
  });

  it("writes only a change", () => {
    const storage = new FakeStorage({ [kOpenContextsKey]: '["a"]' });
    const set = vi.spyOn(storage, "setItem");
    writeOpenContexts(["a"], storage);
    expect(set).not.toHaveBeenCalled();
    writeOpenContexts(["b", "a"], storage);
    expect(storage.map.get(kOpenContextsKey)).toBe('["b","a"]');
  });

  it("survives a refusing storage", () => {
    const storage = new FakeStorage();
    storage.failReads = storage.failWrites = true;
    expect(readOpenContexts(storage)).toEqual([]);
    expect(readComposerContext(storage)).toBeNull();
    expect(() => {
      writeOpenContexts(["a"], storage);
      writeComposerContext("a", storage);
      writeComposerContext(null, storage);
    }).not.toThrow();
  });
});

describe("composer context", () => {
  it.each([
    { before: undefined, id: "c", after: "c" },
    { before: "c", id: null, after: undefined },
    { before: "c", id: "d", after: "d" },
  ])("$before + $id", ({ before, id, after }) => {
    const storage = new FakeStorage(before === undefined ? {} : { [kComposerContextKey]: before });
    writeComposerContext(id, storage);
    expect(storage.map.get(kComposerContextKey)).toBe(after);
    expect(readComposerContext(storage)).toBe(after ?? null);
  });

  it("leaves an unchanged id alone", () => {
    const storage = new FakeStorage({ [kComposerContextKey]: "c" });
    const set = vi.spyOn(storage, "setItem");
    writeComposerContext("c", storage);
    expect(set).not.toHaveBeenCalled();
  });
});
