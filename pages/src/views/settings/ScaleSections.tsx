// Application zoom and text size: sliders, steps and resets over their stores.
import { kZoomRange } from "../../frame/appearance/zoom";
import { kTextSizeRange } from "../../frame/appearance/textSize";
import { resetTextSize, setTextSize, setZoomPercent, useTextSize, useZoom, zoomIn, zoomOut, zoomReset } from "../../frame/appearance/mainPage";
import { Button } from "../../frame/controls/Button";
import { ShortcutKeys } from "../../frame/controls/ShortcutKeys";
import { NotSavedLine, SettingsSection } from "./SettingsSection";

interface PercentRange {
  min: number;
  max: number;
  step: number;
}

function PercentSlider(props: { label: string; range: PercentRange; percent: number; onPick(percent: number): void }) {
  const { min, max, step } = props.range;
  return (
    <input
      type="range"
      aria-label={props.label}
      className="h-1.5 min-w-0 flex-1 accent-accent"
      min={min}
      max={max}
      step={step}
      value={props.percent}
      onChange={(e) => props.onPick(Number(e.currentTarget.value))}
    />
  );
}

function PercentValue({ name, percent }: { name: string; percent: number }) {
  return (
    <span className="w-12 text-center font-mono text-[13px] tabular-nums" data-value={name}>
      {percent}%
    </span>
  );
}

function ResetTo100({ percent, onReset }: { percent: number; onReset(): void }) {
  return (
    <Button size="sm" variant="ghost" disabled={percent === 100} onClick={() => onReset()}>
      Reset to {100}%
    </Button>
  );
}

export function ZoomSection() {
  const percent = useZoom((s) => s.percent);
  const saved = useZoom((s) => s.saved);
  const { min, max, step } = kZoomRange;
  return (
    <SettingsSection title="Application zoom" data-section="zoom">
      <div className="flex items-center gap-2">
        <Button size="sm" aria-label="Zoom out" title="Zoom out" disabled={percent <= min} onClick={() => zoomOut()}>
          −
        </Button>
        <PercentValue name="zoom" percent={percent} />
        <Button size="sm" aria-label="Zoom in" title="Zoom in" disabled={percent >= max} onClick={() => zoomIn()}>
          +
        </Button>
        <ResetTo100 percent={percent} onReset={zoomReset} />
        <PercentSlider label="Application zoom" range={kZoomRange} percent={percent} onPick={setZoomPercent} />
      </div>
      <p className="mt-2 text-[12px] leading-relaxed text-muted-foreground">
        Scales the whole interface, icons and panels included, from {min}% to {max}% in steps of {step}%. Keys:{" "}
        <ShortcutKeys app="Ctrl+=" />
        {" in · "}
        <ShortcutKeys app="Ctrl+-" />
        {" out · "}
        <ShortcutKeys app="Ctrl+0" />
        {" reset. The capture bar keeps its own size."}
      </p>
      {!saved && <NotSavedLine />}
    </SettingsSection>
  );
}

export function FontSizeSection() {
  const percent = useTextSize((s) => s.percent);
  const saved = useTextSize((s) => s.saved);
  const { min, max } = kTextSizeRange;
  return (
    <SettingsSection title="Font size" data-section="font-size">
      <div className="flex items-center gap-2">
        <PercentSlider label="Font size" range={kTextSizeRange} percent={percent} onPick={setTextSize} />
        <PercentValue name="font-size" percent={percent} />
        <ResetTo100 percent={percent} onReset={resetTextSize} />
      </div>
      <p className="mt-2 text-[12px] leading-relaxed text-muted-foreground">
        Changes the size of text only, from {min}% to {max}%. Icons, panels, spacing and the zoom above stay as they are.
        The capture bar keeps its own size.
      </p>
      {!saved && <NotSavedLine />}
    </SettingsSection>
  );
}
