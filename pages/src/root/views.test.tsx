// @vitest-environment happy-dom
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

afterEach(() => {
  cleanup();
  vi.doUnmock("../views/inbox/InboxView");
  vi.resetModules();
});

describe("the Inbox view", () => {
  it("loads none of its code until it is first shown, then shows on that first opening", async () => {
    vi.resetModules();
    let loads = 0;
    // The view's module stands in for itself and counts how often it is loaded.
    vi.doMock("../views/inbox/InboxView", () => {
      loads += 1;
      return { InboxView: () => <p>Inbox shown</p> };
    });
    const { InboxView } = await import("./views");
    await new Promise((done) => setTimeout(done, 10));
    expect(loads).toBe(0);

    const first = render(<InboxView />);
    expect(await screen.findByText("Inbox shown")).toBeTruthy();
    first.unmount();
    // Opened again, it shows at once from the code already in.
    render(<InboxView />);
    expect(screen.getByText("Inbox shown")).toBeTruthy();
    await act(async () => {});
    expect(loads).toBe(1);
  });
});
