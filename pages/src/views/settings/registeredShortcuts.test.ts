import { describe, expect, it, vi } from "vitest";
import { defaultShortcuts, type ShortcutKeys } from "./appShortcuts";
import type { AppShortcutContext } from "../../frame/app/appEvents";
import { dispatchRegisteredShortcut, type ShortcutLookups } from "./registeredShortcuts";

type Press = Partial<Pick<KeyboardEvent, "key" | "code" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey" | "repeat">> & {
  defaultPrevented?: boolean;
  isComposing?: boolean;
};

function press(p: Press): KeyboardEvent {
  return {
    key: "",
    code: "",
    ctrlKey: false,
    metaKey: false,
    altKey: false,
    shiftKey: false,
    defaultPrevented: false,
    isComposing: false,
    repeat: false,
    ...p,
  } as KeyboardEvent;
}

const typingField = { tagName: "TEXTAREA", getAttribute: () => null, parentElement: null } as unknown as Element;

/** A fake element with attributes, inside `parent`. */
function el(tagName: string, attrs: Record<string, string> = {}, parent: Element | null = null): Element {
  return { tagName, getAttribute: (name: string) => attrs[name] ?? null, parentElement: parent } as unknown as Element;
}

function setup(
  opts: {
    reader?: boolean;
    blocked?: boolean;
    active?: string | null;
    typing?: boolean;
    focused?: Element;
    bindings?: Partial<ShortcutKeys>;
  } = {},
) {
  const readers = new Map<string, boolean>([["p1", opts.reader ?? false]]);
  const context: AppShortcutContext = {
    bindings: { ...defaultShortcuts, ...opts.bindings },
    blocked: opts.blocked ?? false,
    activePanel: opts.active === undefined ? "p1" : opts.active,
    canRead: (id) => id === "p1",
    readerOn: (id) => readers.get(id) ?? false,
    setReader: vi.fn((id: string, on: boolean) => void readers.set(id, on)),
    cyclePanel: vi.fn(),
  };
  const handler = vi.fn(() => true as boolean | void);
  const lookups: ShortcutLookups = {
    handlerOf: (id) => (id === "p1" ? handler : undefined),
    activeElement: () => opts.focused ?? (opts.typing ? typingField : null),
  };
  return { context, handler, lookups, readers };
}

const ctrlRight = press({ key: "ArrowRight", code: "ArrowRight", ctrlKey: true });
const altR = press({ key: "r", code: "KeyR", altKey: true });
const arrowDown = press({ key: "ArrowDown", code: "ArrowDown" });

describe("dispatchRegisteredShortcut", () => {
  it("cycles panels and toggles Reader mode of the active context panel", () => {
    const s = setup();
    expect(dispatchRegisteredShortcut(ctrlRight, s.context, s.lookups)).toBe(true);
    expect(s.context.cyclePanel).toHaveBeenCalledWith(1);
    expect(dispatchRegisteredShortcut(altR, s.context, s.lookups)).toBe(true);
    expect(s.readers.get("p1")).toBe(true);
    expect(dispatchRegisteredShortcut(altR, s.context, s.lookups)).toBe(true);
    expect(s.readers.get("p1")).toBe(false);
  });

  it.each([
    ["a key already handled", press({ ...ctrlRight, defaultPrevented: true }), {}],
    ["text being composed", press({ ...ctrlRight, isComposing: true }), {}],
    ["a dialog or another view", ctrlRight, { blocked: true }],
    ["panel keys while typing", ctrlRight, { typing: true }],
    ["an unbound key", press({ key: "q", code: "KeyQ", ctrlKey: true }), {}],
    ["Reader mode with no active panel", altR, { active: null }],
    ["Reader mode of a panel that cannot read", altR, { active: "p9" }],
    ["a Reader key with Reader mode off", arrowDown, { reader: false }],
    ["a Reader key while typing", arrowDown, { reader: true, typing: true }],
    ["a Reader key in a menu", arrowDown, { reader: true, focused: el("DIV", {}, el("DIV", { role: "menu" })) }],
    ["Reader mode's toggle in a popover", altR, { focused: el("DIV", { popover: "" }) }],
    ["a Reader key from the sidebar", arrowDown, { reader: true, focused: el("BUTTON", {}, el("NAV", { "data-sidebar": "" })) }],
    ["a Reader key from another panel", arrowDown, { reader: true, focused: el("DIV", { "data-panel": "p2" }) }],
    ["Enter on a button", press({ key: "Enter", code: "Enter" }), { reader: true, focused: el("BUTTON", {}, el("DIV", { "data-panel": "p1" })) }],
  ])("leaves %s alone", (_name, e, opts) => {
    const s = setup(opts);
    expect(dispatchRegisteredShortcut(e, s.context, s.lookups)).toBe(false);
    expect(s.context.cyclePanel).not.toHaveBeenCalled();
    expect(s.context.setReader).not.toHaveBeenCalled();
    expect(s.handler).not.toHaveBeenCalled();
  });

  it("hands Reader keys to the active panel's handler, which may decline", () => {
    const s = setup({ reader: true });
    expect(dispatchRegisteredShortcut(arrowDown, s.context, s.lookups)).toBe(true);
    expect(s.handler).toHaveBeenCalledWith("nextThought");
    s.handler.mockReturnValueOnce(false);
    expect(dispatchRegisteredShortcut(arrowDown, s.context, s.lookups)).toBe(false);
  });

  it("follows the user's own bindings", () => {
    const s = setup({ bindings: { nextPanel: "Alt+N" } });
    expect(dispatchRegisteredShortcut(ctrlRight, s.context, s.lookups)).toBe(false);
    expect(dispatchRegisteredShortcut(press({ key: "n", code: "KeyN", altKey: true }), s.context, s.lookups)).toBe(true);
  });

  it("takes Reader keys from inside its panel, the dock around it and the page", () => {
    for (const focused of [el("DIV", {}, el("DIV", { "data-panel": "p1" })), el("DIV", { "data-dock": "" }), el("BODY")]) {
      const s = setup({ reader: true, focused });
      expect(dispatchRegisteredShortcut(arrowDown, s.context, s.lookups)).toBe(true);
      expect(s.handler).toHaveBeenCalledWith("nextThought");
    }
  });

  it("repeats only moving while a key is held, and toggles Reader mode once", () => {
    const s = setup({ reader: true });
    const held = (p: Press) => press({ ...p, repeat: true });
    expect(dispatchRegisteredShortcut(held({ key: "ArrowDown", code: "ArrowDown" }), s.context, s.lookups)).toBe(true);
    expect(dispatchRegisteredShortcut(held({ key: "ArrowRight", code: "ArrowRight" }), s.context, s.lookups)).toBe(true);
    expect(dispatchRegisteredShortcut(held({ key: "r", code: "KeyR", altKey: true }), s.context, s.lookups)).toBe(true);
    expect(s.handler.mock.calls).toEqual([["nextThought"]]);
    expect(s.context.setReader).not.toHaveBeenCalled();
  });
});
