// Where a tooltip goes: centred under its element, above it when it does not fit below,
// and kept 8 px inside the window.

const kGap = 6;
const kMargin = 8;

interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export function tooltipPlace(
  anchor: Box,
  size: { width: number; height: number },
  viewport: { width: number; height: number },
): { left: number; top: number } {
  const below = anchor.top + anchor.height + kGap;
  const above = anchor.top - kGap - size.height;
  const top = below + size.height <= viewport.height - kMargin || above < kMargin ? below : above;
  const centred = anchor.left + anchor.width / 2 - size.width / 2;
  const left = Math.max(kMargin, Math.min(centred, viewport.width - kMargin - size.width));
  return { left: Math.round(left), top: Math.round(Math.min(top, viewport.height - kMargin - size.height)) };
}
