// @vitest-environment happy-dom
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

afterEach(() => {
  cleanup();
  for (const path of ["../inbox/InboxView", "../knowledge/KnowledgeView", "../archive/ArchiveView"]) vi.doUnmock(path);
  vi.resetModules();
});

// Each view's module stands in for itself and counts how often it is loaded.
function standInViews() {
  const loads = { InboxView: 0, KnowledgeView: 0, ArchiveView: 0 };
  const standIn = (name: keyof typeof loads) => () => {
    loads[name] += 1;
    return { [name]: () => <p>{name} shown</p> };
  };
  vi.doMock("../inbox/InboxView", standIn("InboxView"));
  vi.doMock("../knowledge/KnowledgeView", standIn("KnowledgeView"));
  vi.doMock("../archive/ArchiveView", standIn("ArchiveView"));
  return loads;
}

describe("the views besides Working", () => {
  it.each(["InboxView", "KnowledgeView", "ArchiveView"] as const)(
    "%s loads none of its code until it is first shown, then shows on that first opening",
    async (name) => {
      vi.resetModules();
      const loads = standInViews();
      const views = await import("./views");
      await new Promise((done) => setTimeout(done, 10));
      expect(loads).toEqual({ InboxView: 0, KnowledgeView: 0, ArchiveView: 0 });

      const View = views[name];
      const first = render(<View />);
      expect(await screen.findByText(`${name} shown`)).toBeTruthy();
      first.unmount();
      // Opened again, it shows at once from the code already in.
      render(<View />);
      expect(screen.getByText(`${name} shown`)).toBeTruthy();
      await act(async () => {});
      expect(loads[name]).toBe(1);
      expect(Object.values(loads).reduce((a, b) => a + b)).toBe(1);
    },
  );
});
