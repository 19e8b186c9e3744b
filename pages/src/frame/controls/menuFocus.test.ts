// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { menuCloseFocus } from "./menuFocus";

describe("menuCloseFocus", () => {
  const body = document.body;
  const menu = document.createElement("div");
  const item = document.createElement("button");
  menu.append(item);
  const dialogInput = document.createElement("input");
  body.append(menu, dialogInput);

  it.each([
    { name: "focusAfter always decides", after: true, focused: dialogInput, to: "after" },
    { name: "focus moved into a dialog stays", after: false, focused: dialogInput, to: "stay" },
    { name: "focus on the page body returns to the trigger", after: false, focused: body, to: "trigger" },
    { name: "focus still in the menu returns to the trigger", after: false, focused: item, to: "trigger" },
    { name: "no focus returns to the trigger", after: false, focused: null, to: "trigger" },
  ])("$name", ({ after, focused, to }) => {
    expect(menuCloseFocus(after, focused, menu, body)).toBe(to);
  });
});
