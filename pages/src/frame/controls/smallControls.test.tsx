// @vitest-environment happy-dom
import { cleanup, render, screen } from "@testing-library/react";
import { createRef } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { Button } from "./Button";
import { Textarea } from "./Input";
import { ShortcutKeys } from "./ShortcutKeys";

afterEach(cleanup);

describe("Button", () => {
  it("is a plain button of the secondary look by default, forwarding its ref and attributes", () => {
    const ref = createRef<HTMLButtonElement>();
    render(
      <Button ref={ref} title="Save it" data-x="1">
        Save
      </Button>,
    );
    const button = screen.getByRole("button", { name: "Save" });
    expect(ref.current).toBe(button);
    expect(button.getAttribute("type")).toBe("button");
    expect([button.title, button.dataset.x]).toEqual(["Save it", "1"]);
    expect(button.className).toContain("bg-muted");
    expect(button.className).toContain("h-8");
  });

  it("with asChild gives its look to the child instead", () => {
    render(
      <Button asChild variant="default" size="sm" className="w-full">
        <a href="#settings">Settings</a>
      </Button>,
    );
    const link = screen.getByRole("link", { name: "Settings" });
    expect(screen.queryByRole("button")).toBeNull();
    expect(link.className).toContain("bg-accent");
    expect(link.className).toContain("h-7");
    expect(link.className).toContain("w-full");
  });
});

describe("ShortcutKeys", () => {
  it.each([
    { props: { app: "Ctrl+Shift+K", mac: false }, caps: ["Ctrl", "Shift", "K"] },
    { props: { app: "Ctrl+Shift+K", mac: true }, caps: ["⌘", "⇧", "K"] },
    { props: { global: "Ctrl+Shift+Space", mac: true }, caps: ["⌃", "⇧", "Space"] },
    { props: { global: "CmdOrCtrl+J", mac: true }, caps: ["⌘", "J"] },
  ])("$props draws $caps", ({ props, caps }) => {
    const { container } = render(<ShortcutKeys {...props} />);
    expect([...container.querySelectorAll("kbd")].map((k) => k.textContent)).toEqual(caps);
  });
});

describe("Textarea", () => {
  it("fits its height to the content, also when the value is set from outside", () => {
    const { rerender } = render(<Textarea aria-label="Note" value="" onChange={() => {}} />);
    const area = screen.getByLabelText("Note") as HTMLTextAreaElement;
    Object.defineProperty(area, "scrollHeight", { configurable: true, get: () => (area.value.length > 5 ? 120 : 72) });
    rerender(<Textarea aria-label="Note" value={"one\ntwo\nthree"} onChange={() => {}} />);
    expect(area.style.height).toBe("120px");
    rerender(<Textarea aria-label="Note" value="" onChange={() => {}} />);
    expect(area.style.height).toBe("72px");
  });
});
