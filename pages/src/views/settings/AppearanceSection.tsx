// Theme, font and line wrapping.
import { fontOptions, resolveTheme, themeOptions, useAppearanceSettings, type FontChoice } from "../../frame/appearance/shared";
import type { ReactNode } from "react";
import { classNames } from "../../frame/shared/classNames";
import { SettingsSection } from "./SettingsSection";
import { useWrap, wrapStore } from "./wrapStore";

const kSampleClass: Record<FontChoice, string> = {
  standard: "mor-font-sample-standard",
  hand: "mor-font-sample-hand",
  "hand-all": "mor-font-sample-hand",
};

const kChoiceClass =
  "flex flex-col items-stretch gap-1.5 rounded-md border p-1.5 text-left text-[12px] outline-none focus-visible:ring-2 focus-visible:ring-ring";

/** One choice of a radio group, drawn as a button. */
function RadioChoice(props: { checked: boolean; onPick(): void; title?: string; className?: string; children: ReactNode }) {
  return (
    <button
      type="button"
      role="radio"
      aria-checked={props.checked}
      title={props.title}
      onClick={() => props.onPick()}
      className={classNames(
        kChoiceClass,
        props.className,
        props.checked ? "border-accent bg-accent-soft" : "border-border hover:bg-muted",
      )}
    >
      {props.children}
    </button>
  );
}

function ThemeChoices() {
  const stored = useAppearanceSettings((s) => s.theme);
  const setTheme = useAppearanceSettings((s) => s.setTheme);
  const shown = resolveTheme(stored);
  return (
    <div role="radiogroup" aria-label="Theme" className="grid grid-cols-4 gap-2">
      {themeOptions.map(({ value, label }) => {
        const checked = shown === value;
        return (
          <RadioChoice key={value} checked={checked} onPick={() => setTheme(value)}>
            <span className="mor-swatch relative block overflow-hidden p-1.5" data-swatch={value} aria-hidden="true">
              <span className="mor-swatch-mark block h-2 w-2 rounded-full" />
              <span className="mor-swatch-card mt-1 block p-1">
                <span className="mor-swatch-text block h-1 w-3/4" />
                <span className="mor-swatch-text mt-0.5 block h-1 w-1/2" />
              </span>
            </span>
            <span className="text-foreground">{label}</span>
          </RadioChoice>
        );
      })}
    </div>
  );
}

function FontChoices() {
  const font = useAppearanceSettings((s) => s.font);
  const setFont = useAppearanceSettings((s) => s.setFont);
  return (
    <>
      <div role="radiogroup" aria-label="Font" className="grid grid-cols-3 gap-2">
        {fontOptions.map(({ value, label, hint }) => {
          const checked = font === value;
          return (
            <RadioChoice
              key={value}
              checked={checked}
              title={hint}
              onPick={() => setFont(value)}
              className="flex-row items-center gap-2 px-2.5"
            >
              <span className={classNames(kSampleClass[value], "text-[18px] text-foreground")} aria-hidden="true">
                Aa
              </span>
              <span className="text-foreground">{label}</span>
            </RadioChoice>
          );
        })}
      </div>
      <ul className="mt-2 flex flex-col gap-0.5 text-[12px] text-muted-foreground">
        {fontOptions.map(({ value, label, hint }) => (
          <li key={value}>
            <span className="text-foreground">{label}:</span> {hint}
          </li>
        ))}
      </ul>
      <p className="mt-1 text-[12px] text-muted-foreground">Each works with every theme.</p>
    </>
  );
}

function WrapChoice() {
  const wrap = useWrap();
  return (
    <div className="mt-4">
      <label className="flex items-center gap-2 text-[13px] text-foreground">
        <input
          type="checkbox"
          className="accent-accent"
          checked={wrap}
          onChange={(e) => wrapStore.getState().setWrap(e.currentTarget.checked)}
        />
        Wrap long lines in notes
      </label>
      <p className="mt-1 text-[12px] text-muted-foreground">
        Off: each line of a note stays whole, and a long note scrolls sideways on its own. The text itself never changes.
      </p>
    </div>
  );
}

export function AppearanceSection() {
  return (
    <SettingsSection title="Appearance" data-section="appearance">
      <div className="label mb-1.5">Theme</div>
      <ThemeChoices />
      <div className="label mb-1.5 mt-4">Font</div>
      <FontChoices />
      <WrapChoice />
    </SettingsSection>
  );
}
