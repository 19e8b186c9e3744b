// @vitest-environment happy-dom
import { describe, expect, it, vi } from "vitest";
import { FakeStorage } from "../appearance/fakes";
import { settle } from "../testing/fakeBridge";
import {
  checkTutorialStorage,
  kBackToWorkspace,
  kOwnWorkspaceKey,
  kTutorialStorageText,
  TutorialStorageScreen,
} from "./tutorialStorage";

const normal = {};
const tutorial = { __MOR_TUTORIAL__: true };

describe("checkTutorialStorage", () => {
  it("writes the marker at every start of a page that is not the tutorial", () => {
    const storage = new FakeStorage();
    expect(checkTutorialStorage(normal, storage)).toBe(false);
    storage.map.delete(kOwnWorkspaceKey);
    expect(checkTutorialStorage(normal, storage)).toBe(false);
    expect(storage.map.get(kOwnWorkspaceKey)).toBe("1");
  });

  it.each([
    ["finds the user's marker: it must not start", { [kOwnWorkspaceKey]: "1" }, true],
    ["has storage of its own: it starts", {}, false],
  ])("a tutorial page that %s, and writes no marker", (_, stored, stops) => {
    const storage = new FakeStorage(stored);
    expect(checkTutorialStorage(tutorial, storage)).toBe(stops);
    expect(storage.map.has(kOwnWorkspaceKey)).toBe(stops);
  });

  it("takes only a flag that is exactly true", () => {
    const storage = new FakeStorage({ [kOwnWorkspaceKey]: "1" });
    expect(checkTutorialStorage({ __MOR_TUTORIAL__: "true" }, storage)).toBe(false);
  });

  it("lets the page start when the storage fails or is missing", () => {
    const storage = new FakeStorage({ [kOwnWorkspaceKey]: "1" });
    storage.failReads = true;
    expect(checkTutorialStorage(tutorial, storage)).toBe(false);
    storage.failWrites = true;
    expect(checkTutorialStorage(normal, storage)).toBe(false);
    expect(checkTutorialStorage(tutorial, undefined)).toBe(false);
  });

  it("uses the page's local storage by default", () => {
    localStorage.clear();
    expect(checkTutorialStorage(window)).toBe(false);
    expect(localStorage.getItem(kOwnWorkspaceKey)).toBe("1");
    expect(checkTutorialStorage(tutorial)).toBe(true);
  });
});

describe("TutorialStorageScreen", () => {
  it("replaces the page by the notice, whose one button asks to leave the tutorial", async () => {
    const root = document.createElement("div");
    root.innerHTML = "<main>the app</main>";
    const exit = vi.fn(() => Promise.reject(new Error("refused")));
    TutorialStorageScreen(root, exit);
    expect(root.textContent).toBe(kTutorialStorageText + kBackToWorkspace);
    const block = root.firstElementChild as HTMLElement;
    expect(block.style.maxWidth).toBe("32rem");
    const button = root.querySelector("button")!;
    expect(button.style.cursor).toBe("pointer");
    expect(exit).not.toHaveBeenCalled();
    button.click();
    await settle();
    expect(exit).toHaveBeenCalledTimes(1);
  });
});
