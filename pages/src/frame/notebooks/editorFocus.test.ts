// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { focusWhenReady, type FrameClock } from "./focusWhenReady";
import { applyTextEdit } from "./markdownKeys";

// Frames that run only when the test says so.
function manualFrames() {
  let queued: (() => void) | null = null;
  const clock: FrameClock = {
    request: (run) => {
      queued = run;
      return 1;
    },
    cancel: () => {
      queued = null;
    },
  };
  const frame = () => {
    const run = queued;
    queued = null;
    run?.();
  };
  return { clock, frame, pending: () => queued !== null };
}

afterEach(() => {
  document.body.innerHTML = "";
});

describe("focusWhenReady", () => {
  it("tries each frame until the field can take the focus, then calls done", () => {
    const field = document.createElement("input");
    field.hidden = true;
    document.body.append(field);
    const focus = vi.spyOn(field, "focus").mockImplementation(function (this: HTMLElement) {
      if (!field.hidden) HTMLElement.prototype.focus.call(this);
    });
    const { clock, frame, pending } = manualFrames();
    const done = vi.fn();
    focusWhenReady(field, done, 60, clock);
    frame();
    frame();
    expect(done).not.toHaveBeenCalled();
    field.hidden = false;
    frame();
    expect(document.activeElement).toBe(field);
    expect(done).toHaveBeenCalledOnce();
    expect(pending()).toBe(false);
    expect(focus).toHaveBeenCalledTimes(3);
  });

  it("gives up after its frames, and the user's first press stops it too", () => {
    const field = document.createElement("input");
    vi.spyOn(field, "focus").mockImplementation(() => undefined);
    document.body.append(field);
    const { clock, frame, pending } = manualFrames();
    const done = vi.fn();
    focusWhenReady(field, done, 2, clock);
    frame();
    frame();
    expect(done).toHaveBeenCalledOnce();
    expect(pending()).toBe(false);

    const pressed = vi.fn();
    focusWhenReady(field, pressed, 60, clock);
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "a" }));
    expect(pressed).toHaveBeenCalledOnce();
    expect(pending()).toBe(false);
  });

  it("stops without calling done when cancelled", () => {
    const field = document.createElement("input");
    vi.spyOn(field, "focus").mockImplementation(() => undefined);
    const { clock, pending } = manualFrames();
    const done = vi.fn();
    const cancel = focusWhenReady(field, done, 60, clock);
    cancel();
    window.dispatchEvent(new Event("pointerdown"));
    expect(done).not.toHaveBeenCalled();
    expect(pending()).toBe(false);
  });
});

describe("applyTextEdit", () => {
  it("replaces the range itself and tells the page when the browser will not edit", () => {
    const area = document.createElement("textarea");
    document.body.append(area);
    area.value = "label the jam";
    const refused = vi.fn(() => false);
    Object.defineProperty(document, "execCommand", { value: refused, configurable: true });
    const inputs: string[] = [];
    area.addEventListener("input", () => inputs.push(area.value));
    applyTextEdit(area, { from: 10, to: 13, insert: "**jam**", selStart: 12, selEnd: 15 });
    expect(refused).toHaveBeenCalledWith("insertText", false, "**jam**");
    expect(area.value).toBe("label the **jam**");
    expect(inputs).toEqual(["label the **jam**"]);
    expect([area.selectionStart, area.selectionEnd]).toEqual([12, 15]);
  });
});
