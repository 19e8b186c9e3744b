// Joins class values; of two utilities that set the same thing, the later one wins.

export type ClassValue = string | number | bigint | boolean | null | undefined | ClassValue[];

const kSides = ["t", "r", "b", "l", "s", "e"];

// Which utility group a class (without variants) belongs to, or null when it is not a utility we know.
function groupOf(base: string): string | null {
  // A head of two words (gap-x-2, min-w-0) is its own group, not the first word's.
  const m = /^-?((?:gap|min|max|overflow|inset)-[a-z](?=-)|[a-z]+(?:-[a-z]+)*?)(?:-(.+))?$/.exec(base);
  if (!m) return null;
  const [, head, value] = m;
  if (/^(block|inline-block|inline|flex|inline-flex|grid|inline-grid|contents|table|hidden|flow-root)$/.test(base))
    return "display";
  if (/^(static|fixed|absolute|relative|sticky)$/.test(base)) return "position";
  if (/^(p|m)[xy]?$/.test(head) || new RegExp(`^(p|m)[${kSides.join("")}]$`).test(head)) return head;
  if (head === "text" && value !== undefined) {
    if (/^(xs|sm|base|lg|\d*xl)$/.test(value) || /^\[\d/.test(value)) return "font-size";
    if (/^(left|center|right|justify|start|end)$/.test(value)) return "text-align";
    return "text-color";
  }
  if (head === "font" && value !== undefined) {
    if (/^(thin|extralight|light|normal|medium|semibold|bold|extrabold|black)$/.test(value)) return "font-weight";
    return "font-family";
  }
  if (head === "bg" && value !== undefined) return "bg-color";
  if (head === "rounded") return "rounded";
  if (head === "border" && (value === undefined || /^\d+$/.test(value))) return "border-width";
  // One side's width (border-r, border-x-2) is a group of its own, not a colour.
  const side = head === "border" && value !== undefined ? /^([trblxyse])(?:-\d+)?$/.exec(value) : null;
  if (side) return `border-width-${side[1]}`;
  if (head === "border" && value !== undefined && /^(solid|dashed|dotted|double|hidden|none)$/.test(value)) return "border-style";
  if (head === "border" && value !== undefined) return "border-color";
  if (["w", "h", "min-w", "min-h", "max-w", "max-h", "opacity", "gap", "gap-x", "gap-y", "z", "leading", "tracking", "shadow", "cursor", "items", "justify", "overflow", "top", "right", "bottom", "left", "inset"].includes(head))
    return head;
  return null;
}

// Groups that a later class of the key group overrides as well.
const kOverrides: Record<string, string[]> = {
  p: ["px", "py", "pt", "pr", "pb", "pl", "ps", "pe"],
  px: ["pr", "pl", "ps", "pe"],
  py: ["pt", "pb"],
  m: ["mx", "my", "mt", "mr", "mb", "ml", "ms", "me"],
  mx: ["mr", "ml", "ms", "me"],
  my: ["mt", "mb"],
  gap: ["gap-x", "gap-y"],
  "border-width": ["border-width-t", "border-width-r", "border-width-b", "border-width-l", "border-width-x", "border-width-y", "border-width-s", "border-width-e"],
  "border-width-x": ["border-width-r", "border-width-l", "border-width-s", "border-width-e"],
  "border-width-y": ["border-width-t", "border-width-b"],
};

function flatten(values: ClassValue[], out: string[]): void {
  for (const v of values) {
    if (Array.isArray(v)) flatten(v, out);
    else if (v && v !== true) out.push(...String(v).split(/\s+/).filter(Boolean));
  }
}

// The same few class lists come back for every row of a long list; sorting out their conflicts
// once is far cheaper than once per row. Bounded, so that changing lists cannot grow it for ever.
const kMaxRemembered = 4096;
const remembered = new Map<string, string>();

export function classNames(...values: ClassValue[]): string {
  const classes: string[] = [];
  flatten(values, classes);
  const asked = classes.join(" ");
  const known = remembered.get(asked);
  if (known !== undefined) return known;
  if (remembered.size >= kMaxRemembered) remembered.clear();
  const merged = mergeClasses(classes);
  remembered.set(asked, merged);
  return merged;
}

function mergeClasses(classes: string[]): string {
  const kept: string[] = [];
  const taken = new Set<string>();
  // Walk from the end so that the later of two conflicting classes is the one kept.
  for (let i = classes.length - 1; i >= 0; i--) {
    const cls = classes[i];
    const cut = cls.lastIndexOf(":");
    const variants = cls.slice(0, cut + 1);
    const base = cls.slice(cut + 1).replace(/^!/, "");
    const group = groupOf(base);
    const key = group === null ? `class:${cls}` : `${variants}${group}`;
    if (taken.has(key)) continue;
    taken.add(key);
    if (group !== null) for (const sub of kOverrides[group] ?? []) taken.add(`${variants}${sub}`);
    kept.push(cls);
  }
  return kept.reverse().join(" ");
}
