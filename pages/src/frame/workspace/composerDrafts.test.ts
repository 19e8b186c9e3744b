import { describe, expect, it } from "vitest";
import type { ComposerDraft } from "../ui/drafts";
import { mergeComposerDrafts } from "./composerDrafts";

const d = (text: string, mark: ComposerDraft["mark"] = null): ComposerDraft => ({ text, mark });
const empty = d("");

describe("mergeComposerDrafts", () => {
  it.each([
    ["an empty source leaves both", empty, d("Y", "fact"), empty, d("Y", "fact"), false],
    ["an empty target takes the source", d("X", "question"), empty, empty, d("X", "question"), false],
    ["the same text is not doubled", d("X"), d("X", "action"), empty, d("X", "action"), false],
    ["two texts join with a blank line, source first", d("X"), d("Y", "insight"), empty, d("X\n\nY", "insight"), true],
    ["the source's mark wins", d("X", "action"), d("Y", "fact"), empty, d("X\n\nY", "action"), true],
  ])("%s", (_, from, to, wantFrom, wantTo, merged) => {
    expect(mergeComposerDrafts(from, to)).toEqual({ from: wantFrom, to: wantTo, merged });
  });
});
