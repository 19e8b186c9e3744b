// A workspace shortcut as key caps: arrows as arrows, Escape as "Esc", modifiers in the platform's glyphs.
import { KeyBox } from "../../frame/controls/ShortcutKeys";
import { keyCaps } from "../../frame/ui/platform";
import { shownKeyCaps } from "./keyText";

const kModifiers = new Set(["Ctrl", "Alt", "Shift"]);

export function workspaceCaps(text: string, mac?: boolean): string[] {
  return shownKeyCaps(text).map((part) => (kModifiers.has(part) ? keyCaps(part, mac)[0] : part));
}

export function WorkspaceKeys({ text }: { text: string }) {
  return (
    <span className="inline-flex items-center gap-0.5" aria-label={text}>
      {workspaceCaps(text).map((cap, i) => (
        <KeyBox key={i}>{cap}</KeyBox>
      ))}
    </span>
  );
}
