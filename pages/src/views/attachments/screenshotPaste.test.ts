// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installScreenshotPaste, type ScreenshotPasteDeps } from "./screenshotPaste";

const png = new File([new Uint8Array([1])], "image.png", { type: "image/png" });
const gif = new File([new Uint8Array([2])], "shot.gif", { type: "image/gif" });

function page() {
  document.body.innerHTML = `
    <div id="plain"><span id="words">text</span></div>
    <input id="input" /><textarea id="area"></textarea>
    <div contenteditable="true"><b id="editable">x</b></div>
    <div contenteditable="false"><b id="not-editable">x</b></div>
    <div data-exploration-panel="n1"><p id="notebook">note</p></div>`;
}

function deps(over: Partial<ScreenshotPasteDeps> = {}) {
  return {
    composerHidden: () => true,
    workingView: () => true,
    focusComposer: vi.fn(() => ({ context: "c1", panel: "p1" })),
    attach: vi.fn(async () => {}),
    readClipboard: vi.fn(async (): Promise<File[]> => []),
    ...over,
  };
}

/** A paste on the element with `id` (or its first text node); whether the page took it over. */
function paste(id: string, text: string, files: File[], prevented = false, textNode = false): boolean {
  const element = document.getElementById(id)!;
  const target = textNode ? element.firstChild! : element;
  const event = new Event("paste", { bubbles: true, cancelable: true }) as ClipboardEvent;
  Object.defineProperty(event, "clipboardData", {
    value: {
      getData: (k: string) => (k === "text/plain" ? text : ""),
      files,
      types: [...(text ? ["text/plain"] : []), ...(files.length ? ["Files"] : [])],
    },
  });
  if (prevented) event.preventDefault();
  target.dispatchEvent(event);
  return event.defaultPrevented && !prevented;
}

let stop: () => void = () => {};
afterEach(() => stop());

describe("a screenshot pasted into the window", () => {
  it("with the composer hidden shows it and attaches the images to its context and panel", () => {
    page();
    const d = deps();
    stop = installScreenshotPaste(d);
    expect(paste("words", "", [png, gif], false, true)).toBe(true);
    expect(d.focusComposer).toHaveBeenCalledTimes(1);
    expect(d.attach).toHaveBeenCalledWith("c1", [png, gif], "p1");
  });

  it.each<[string, Partial<ScreenshotPasteDeps>, string, string, boolean?]>([
    ["the composer is shown", { composerHidden: () => false }, "words", ""],
    ["another view is shown", { workingView: () => false }, "words", ""],
    ["no panel holds the composer", { focusComposer: () => null }, "words", ""],
    ["the paste carries text too", {}, "words", "caption"],
    ["it was handled already", {}, "words", "", true],
    ["it lands in an input", {}, "input", ""],
    ["it lands in a text area", {}, "area", ""],
    ["it lands in an editable element", {}, "editable", ""],
    ["it lands in a notebook panel", {}, "notebook", ""],
  ])("is left alone when %s", (_name, over, id, text, prevented) => {
    page();
    const d = deps(over);
    stop = installScreenshotPaste(d);
    expect(paste(id, text, [png], prevented)).toBe(false);
    expect(d.attach).not.toHaveBeenCalled();
  });

  it("is taken in an element that is not editable", () => {
    page();
    const d = deps();
    stop = installScreenshotPaste(d);
    expect(paste("not-editable", "", [png])).toBe(true);
  });

  it.each(["dialog", "menu"])("is left alone while a %s is open", (role) => {
    page();
    document.body.insertAdjacentHTML("beforeend", `<div role="${role}"></div>`);
    const d = deps();
    stop = installScreenshotPaste(d);
    expect(paste("words", "", [png])).toBe(false);
    expect(d.focusComposer).not.toHaveBeenCalled();
  });

  it("is left alone when the clipboard holds no image", () => {
    page();
    const d = deps();
    stop = installScreenshotPaste(d);
    expect(paste("words", "", [new File(["x"], "a.pdf", { type: "application/pdf" })])).toBe(false);
    expect(d.focusComposer).not.toHaveBeenCalled();
  });

  it("that shows nothing of itself takes the pictures from the clipboard, as WebKitGTK needs", async () => {
    page();
    const d = deps({ readClipboard: vi.fn(async () => [png]) });
    stop = installScreenshotPaste(d);
    expect(paste("words", "", [])).toBe(true);
    await vi.waitFor(() => expect(d.attach).toHaveBeenCalledWith("c1", [png], "p1"));
    expect(d.focusComposer).toHaveBeenCalledTimes(1);
  });

  it("that shows nothing and finds no picture on the clipboard changes nothing", async () => {
    page();
    const d = deps();
    stop = installScreenshotPaste(d);
    paste("words", "", []);
    await vi.waitFor(() => expect(d.readClipboard).toHaveBeenCalled());
    await Promise.resolve();
    expect(d.focusComposer).not.toHaveBeenCalled();
    expect(d.attach).not.toHaveBeenCalled();
  });

  it("is no longer watched once removed", () => {
    page();
    const d = deps();
    installScreenshotPaste(d)();
    expect(paste("words", "", [png])).toBe(false);
  });
});
