// @vitest-environment happy-dom
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createJumpRequests } from "../notebookPickers/jumpRequests";
import { useJumpRequest } from "./useJumpRequest";

afterEach(cleanup);

function setup(contextId = "ctx", panelId = "p1") {
  const requests = createJumpRequests();
  const actions = { jumpAround: vi.fn(async (_cursor: string) => {}) };
  const show = vi.fn();
  renderHook(() => useJumpRequest(contextId, panelId, actions, requests, show));
  return { requests, actions, show };
}

describe("a stream's jump request", () => {
  it("is taken by the panel it names: the stream loads around the root, the thought is shown, the request cleared", async () => {
    const { requests, actions, show } = setup();
    await act(async () => void requests.post({ contextId: "ctx", entryId: "e2", cursor: "10:e1", panel: "p1" }));
    await act(async () => await new Promise<void>((ok) => requestAnimationFrame(() => requestAnimationFrame(() => ok()))));
    expect(actions.jumpAround).toHaveBeenCalledWith("10:e1");
    expect(show).toHaveBeenCalledWith("p1", "e2");
    expect(requests.store.getState().request).toBeNull();
  });

  it.each([
    ["another panel", { contextId: "ctx", panel: "p2" }],
    ["another context", { contextId: "other", panel: "p1" }],
  ])("is left alone when it names %s", async (_case, place) => {
    const { requests, actions } = setup();
    await act(async () => void requests.post({ ...place, entryId: "e2", cursor: "10:e1" }));
    expect(actions.jumpAround).not.toHaveBeenCalled();
    expect(requests.store.getState().request).not.toBeNull();
  });
});
