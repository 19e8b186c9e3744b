// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installTitleTooltips, type TooltipView } from "./titleTooltips";

describe("the page's tooltips", () => {
  let shown: TooltipView | null;
  let frames: (() => void)[];
  let stop: () => void;

  const runFrame = () => {
    const now = frames;
    frames = [];
    for (const check of now) check();
  };
  const over = (el: Element, from: Element | null = null) =>
    el.dispatchEvent(new PointerEvent("pointerover", { bubbles: true, relatedTarget: from }));
  const out = (el: Element, to: Element | null = null) =>
    el.dispatchEvent(new PointerEvent("pointerout", { bubbles: true, relatedTarget: to }));

  function button(title: string, label: string | null = "Maximize", text = "") {
    const el = document.createElement("button");
    el.setAttribute("title", title);
    if (label !== null) el.setAttribute("aria-label", label);
    el.textContent = text;
    document.body.append(el);
    return el;
  }

  beforeEach(() => {
    vi.useFakeTimers();
    shown = null;
    frames = [];
    stop = installTitleTooltips({
      doc: document,
      win: window,
      show: (view) => (shown = view),
      delayMs: 500,
      nextFrame: (check) => {
        frames.push(check);
        return () => (frames = frames.filter((f) => f !== check));
      },
    });
  });

  afterEach(() => {
    stop();
    vi.useRealTimers();
    document.body.innerHTML = "";
  });

  it("shows the title after the pointer rests, with the web view's own tooltip kept away, and gives it back on leaving", () => {
    const el = button("Fill the workspace (Ctrl+Shift+M)");
    over(el);
    expect(el.getAttribute("title")).toBe("");
    vi.advanceTimersByTime(499);
    expect(shown).toBeNull();
    vi.advanceTimersByTime(1);
    expect(shown?.text).toBe("Fill the workspace (Ctrl+Shift+M)");
    out(el);
    expect(shown).toBeNull();
    expect(el.getAttribute("title")).toBe("Fill the workspace (Ctrl+Shift+M)");
  });

  it("goes when its trigger is removed", () => {
    const el = button("New notebook from this thought");
    over(el);
    vi.advanceTimersByTime(500);
    expect(shown?.text).toBe("New notebook from this thought");
    el.remove();
    runFrame();
    expect(shown).toBeNull();
  });

  it("never shows for a trigger removed before its time", () => {
    const el = button("Close");
    over(el);
    el.remove();
    runFrame();
    vi.advanceTimersByTime(500);
    expect(shown).toBeNull();
  });

  it("goes when its trigger moves, and does not come back until the pointer comes again", () => {
    const el = button("Fill the workspace (Ctrl+Shift+M)");
    let left = 10;
    el.getBoundingClientRect = () => ({ left, top: 20, width: 24, height: 24 }) as DOMRect;
    over(el);
    vi.advanceTimersByTime(500);
    runFrame();
    expect(shown?.anchor).toEqual({ left: 10, top: 20, width: 24, height: 24 });
    left = 300;
    runFrame();
    expect(shown).toBeNull();
    vi.advanceTimersByTime(2000);
    expect(shown).toBeNull();
    out(el);
    over(el);
    vi.advanceTimersByTime(500);
    expect(shown?.anchor.left).toBe(300);
  });

  it.each([
    ["the window loses focus", () => window.dispatchEvent(new Event("blur"))],
    ["its trigger is pressed", (el: Element) => el.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true }))],
    ["a key is pressed", (el: Element) => el.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, key: "Escape" }))],
  ])("goes when %s, keeping the title held while the pointer stays", (_case, act) => {
    const el = button("Start the tutorial");
    over(el);
    vi.advanceTimersByTime(500);
    act(el);
    expect(shown).toBeNull();
    expect(el.getAttribute("title")).toBe("");
    out(el);
    expect(el.getAttribute("title")).toBe("Start the tutorial");
  });

  it("moves from one trigger to the next, giving the first its title back", () => {
    const a = button("Fill the workspace (Ctrl+Shift+M)");
    const b = button("Close this panel");
    over(a);
    vi.advanceTimersByTime(500);
    out(a, b);
    over(b, a);
    expect(a.getAttribute("title")).toBe("Fill the workspace (Ctrl+Shift+M)");
    expect(shown).toBeNull();
    vi.advanceTimersByTime(500);
    expect(shown?.text).toBe("Close this panel");
  });

  it("stays while the pointer moves onto what is inside its trigger", () => {
    const el = button("Settings");
    const icon = document.createElement("span");
    el.append(icon);
    over(el);
    vi.advanceTimersByTime(500);
    out(el, icon);
    over(icon, el);
    expect(shown?.text).toBe("Settings");
  });

  it("takes over a title the page sets meanwhile, and brings back none the page removed", async () => {
    const el = button("Fill the workspace (Ctrl+Shift+M)");
    over(el);
    vi.advanceTimersByTime(500);
    el.setAttribute("title", "Put it back (Ctrl+Shift+M)");
    await vi.advanceTimersByTimeAsync(1);
    expect(shown?.text).toBe("Put it back (Ctrl+Shift+M)");
    expect(el.getAttribute("title")).toBe("");
    out(el);
    expect(el.getAttribute("title")).toBe("Put it back (Ctrl+Shift+M)");

    over(el);
    el.removeAttribute("title");
    out(el);
    expect(el.hasAttribute("title")).toBe(false);
  });

  it("names an element its title alone names while the title is held", () => {
    const bare = button("Attach files", null);
    const labelled = button("More", "Note actions");
    const worded = button("Open it in the browser", null, "Image: plan");
    for (const el of [bare, labelled, worded]) over(el);
    over(bare);
    expect(bare.getAttribute("aria-label")).toBe("Attach files");
    out(bare);
    expect(bare.hasAttribute("aria-label")).toBe(false);
    over(labelled);
    expect(labelled.getAttribute("aria-label")).toBe("Note actions");
    over(worded);
    expect(worded.hasAttribute("aria-label")).toBe(false);
  });

  it("gives every held title back when it stops", () => {
    const el = button("Settings");
    over(el);
    stop();
    expect(el.getAttribute("title")).toBe("Settings");
    stop = () => {};
  });
});
