// Which platform the page runs on, and how shortcuts are written on screen.

interface NavigatorLike {
  platform?: string;
  userAgent?: string;
  userAgentData?: { platform?: string };
}

export function platformText(nav: NavigatorLike | undefined): string {
  if (!nav) return "";
  return `${nav.userAgentData?.platform ?? ""} ${nav.platform ?? ""} ${nav.userAgent ?? ""}`;
}

const here = platformText(typeof navigator === "undefined" ? undefined : (navigator as NavigatorLike));

export const isMac: boolean = /mac/i.test(here);
export const isWindows: boolean = /\bwin(dows|32|64)\b/i.test(here);

export interface GlobalShortcuts {
  capture: string;
  switch: string;
}

export function defaultGlobalShortcuts(mac: boolean = isMac): GlobalShortcuts {
  const modifier = mac ? "Cmd" : "Ctrl";
  return { capture: `${modifier}+Shift+Space`, switch: `${modifier}+Shift+J` };
}

const inAppGlyphs: Record<string, string> = { Ctrl: "⌘", Shift: "⇧", Alt: "⌥" };

const acceleratorGlyphs: Record<string, string> = {
  Ctrl: "⌃",
  Control: "⌃",
  Alt: "⌥",
  Option: "⌥",
  Shift: "⇧",
  Super: "⌘",
  Cmd: "⌘",
  Command: "⌘",
  Meta: "⌘",
  CmdOrCtrl: "⌘",
  CommandOrControl: "⌘",
};

function caps(combo: string, mac: boolean, glyphs: Record<string, string>): string[] {
  const parts = combo.split("+");
  return mac ? parts.map((p) => (Object.hasOwn(glyphs, p) ? glyphs[p] : p)) : parts;
}

const label = (parts: string[], mac: boolean) => parts.join(mac ? "" : "+");

export const keyCaps = (combo: string, mac: boolean = isMac) => caps(combo, mac, inAppGlyphs);
export const keyLabel = (combo: string, mac: boolean = isMac) => label(keyCaps(combo, mac), mac);
export const acceleratorCaps = (accelerator: string, mac: boolean = isMac) => caps(accelerator, mac, acceleratorGlyphs);
export const acceleratorLabel = (accelerator: string, mac: boolean = isMac) =>
  label(acceleratorCaps(accelerator, mac), mac);
