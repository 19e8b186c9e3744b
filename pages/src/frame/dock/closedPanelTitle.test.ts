import { describe, expect, it } from "vitest";
import { closedPanelTitle } from "./closedPanelTitle";

describe("closedPanelTitle", () => {
  const contexts = [{ id: "c1", title: "Garden plan" }, { id: "c2", title: "" }];
  const label = (type: string) => (type === "exploration" ? "Notebook" : undefined);

  it.each([
    ["the title of the context it showed", { type: "context", subject: { kind: "context" as const, id: "c1" } }, "Garden plan"],
    ["the type's label for an unknown or untitled subject", { type: "exploration", subject: { kind: "exploration" as const, id: "x" } }, "Notebook"],
    ["the type's label when the context has no title", { type: "exploration", subject: { kind: "context" as const, id: "c2" } }, "Notebook"],
    ["'panel' for an unknown type", { type: "map", subject: null }, "panel"],
  ])("gives %s", (_, closed, title) => {
    expect(closedPanelTitle(closed, contexts, label)).toBe(title);
  });
});
