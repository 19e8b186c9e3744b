import { describe, expect, it, vi } from "vitest";
import { PageCommandError } from "../commands/pageCommandError";
import { createEditDrafts } from "./editDrafts";

function setup(update: (id: string, patch: unknown) => Promise<unknown>) {
  const deps = { update: vi.fn(update), showError: vi.fn() };
  return { deps, drafts: createEditDrafts(deps) };
}

const thought = { id: "t", body: "first words", rev: 3 };

describe("editing a thought in place", () => {
  it("saves with the rev the edit started from and ends the edit", async () => {
    const { deps, drafts } = setup(async () => null);
    drafts.start(thought);
    drafts.type("t", "  better words ");
    await drafts.save("t", thought.body);
    expect(deps.update).toHaveBeenCalledWith("t", { body: "better words", expected_rev: 3 });
    expect(drafts.store.getState().t).toBeUndefined();
  });

  it("ends an empty or unchanged edit without a command", async () => {
    const { deps, drafts } = setup(async () => null);
    drafts.start(thought);
    drafts.type("t", "first words  ");
    await drafts.save("t", thought.body);
    drafts.start(thought);
    drafts.type("t", "   ");
    await drafts.save("t", thought.body);
    expect(deps.update).not.toHaveBeenCalled();
    expect(drafts.store.getState().t).toBeUndefined();
  });

  it("keeps the draft and shows the conflict on a conflict; only a forced save goes on", async () => {
    const { deps, drafts } = setup(async () => {
      throw new PageCommandError("conflict", "conflict: changed");
    });
    drafts.start(thought);
    drafts.type("t", "mine");
    await drafts.save("t", thought.body);
    expect(drafts.store.getState().t).toMatchObject({ text: "mine", conflict: true });
    await drafts.save("t", thought.body);
    expect(deps.update).toHaveBeenCalledTimes(1);
    deps.update.mockResolvedValueOnce(null);
    await drafts.save("t", "changed elsewhere", true);
    expect(deps.update).toHaveBeenLastCalledWith("t", { body: "mine" });
    expect(drafts.store.getState().t).toBeUndefined();
    expect(deps.showError).not.toHaveBeenCalled();
  });

  it("shows any other failure and keeps the draft; runs one save of a thought at a time", async () => {
    let fail!: (e: unknown) => void;
    const { deps, drafts } = setup(() => new Promise((_, reject) => (fail = reject)));
    drafts.start(thought);
    drafts.type("t", "mine");
    const first = drafts.save("t", thought.body);
    await drafts.save("t", thought.body);
    expect(deps.update).toHaveBeenCalledTimes(1);
    fail(new PageCommandError("io", "io: disk"));
    await first;
    expect(deps.showError).toHaveBeenCalledWith("io: disk");
    expect(drafts.store.getState().t?.text).toBe("mine");
  });
});
