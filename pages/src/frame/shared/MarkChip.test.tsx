import type { ReactElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it, vi } from "vitest";
import { MarkChip, MarkIcon, type Mark } from "./MarkChip";

const marks: Array<[Mark, string, string]> = [
  ["question", "circle-question", "Question"],
  ["action", "square-check", "Action"],
  ["insight", "sparkles", "Insight"],
  ["fact", "file-text", "Fact"],
];

describe("MarkIcon", () => {
  it.each(marks)("%s draws %s", (mark, icon) => {
    const html = renderToStaticMarkup(<MarkIcon mark={mark} size={14} />);
    expect(html).toContain(`data-icon="${icon}"`);
    expect(html).toContain('width="14" height="14"');
  });
});

describe("MarkChip", () => {
  it.each(marks)("%s shows its icon, label and the cross", (mark, icon, label) => {
    const html = renderToStaticMarkup(<MarkChip mark={mark} onRemove={() => {}} />);
    expect(html).toMatch(/^<button type="button" class="mark-chip"/);
    expect(html).toContain('title="Remove the mark (Backspace at the start does the same)"');
    expect(html).toMatch(new RegExp(`width="12" height="12"[^>]*data-icon="${icon}".*</svg>${label}<svg`));
    expect(html).toMatch(/<svg width="11" height="11"[^>]*data-icon="x" style="opacity:0.6"/);
  });

  it("removes the mark when clicked", () => {
    const onRemove = vi.fn();
    const button = MarkChip({ mark: "fact", onRemove }) as ReactElement<{ onClick: () => void }>;
    button.props.onClick();
    expect(onRemove).toHaveBeenCalledTimes(1);
  });
});
