// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { appearanceSettings } from "../../frame/appearance/shared";
import { setTextSize, setZoomPercent } from "../../frame/appearance/mainPage";
import { AppearanceSection } from "./AppearanceSection";
import { FontSizeSection, ZoomSection } from "./ScaleSections";
import { kWrapKey } from "./wrapStore";

afterEach(cleanup);

describe("appearance", () => {
  beforeEach(() => {
    render(<AppearanceSection />);
  });

  it("stores and applies a chosen theme and font", () => {
    const themes = screen.getByRole("radiogroup", { name: "Theme" });
    fireEvent.click(within(themes).getByRole("radio", { name: "Liquid Glass Dark" }));
    expect(localStorage.getItem("mor.theme")).toBe("glass-dark");
    expect(document.documentElement.getAttribute("data-glass-tone")).toBe("dark");
    expect(within(themes).getByRole("radio", { name: "Liquid Glass Dark" }).getAttribute("aria-checked")).toBe("true");

    const fonts = screen.getByRole("radiogroup", { name: "Font" });
    fireEvent.click(within(fonts).getByRole("radio", { name: "Handwritten UI" }));
    expect(document.documentElement.getAttribute("data-font")).toBe("hand");
  });

  it("marks the paper theme the system's preference gives for a stored system choice", () => {
    act(() => appearanceSettings.getState().setTheme("system"));
    const checked = screen.getAllByRole("radio", { checked: true }).map((r) => r.textContent);
    expect(checked).toContain("Paper Light");
  });

  it("switches line wrapping", () => {
    fireEvent.click(screen.getByRole("checkbox", { name: "Wrap long lines in notes" }));
    expect(localStorage.getItem(kWrapKey)).toBe("off");
    expect(document.documentElement.getAttribute("data-wrap")).toBe("off");
  });
});

describe("zoom and font size", () => {
  it.each<[number, boolean, boolean, boolean]>([
    [50, true, false, false],
    [100, false, false, true],
    [200, false, true, false],
  ])("at %i%% zoom: out disabled %s, in disabled %s, reset disabled %s", (percent, outOff, inOff, resetOff) => {
    act(() => void setZoomPercent(percent));
    render(<ZoomSection />);
    const disabled = (name: string | RegExp) => (screen.getByRole("button", { name }) as HTMLButtonElement).disabled;
    expect([disabled("Zoom out"), disabled("Zoom in"), disabled(/^Reset to/)]).toEqual([outOff, inOff, resetOff]);
    expect(screen.getByText(`${percent}%`)).toBeTruthy();
  });

  it("steps the zoom by 10 and resets the text size to 100", () => {
    act(() => void setZoomPercent(100));
    act(() => void setTextSize(115));
    render(
      <>
        <ZoomSection />
        <FontSizeSection />
      </>,
    );
    fireEvent.click(screen.getByRole("button", { name: "Zoom in" }));
    expect(localStorage.getItem("mor.zoom")).toBe("110");
    const fontSize = screen.getByRole("region", { name: "Font size" });
    fireEvent.click(within(fontSize).getByRole("button", { name: /^Reset to/ }));
    expect(localStorage.getItem("mor.font-size")).toBeNull();
    expect(within(fontSize).getByText("100%")).toBeTruthy();
  });
});
