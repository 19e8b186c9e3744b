// The page storage both windows share, and the root element the style sheets
// key on. Both are narrowed to what the appearance code uses, so tests can
// hand in plain fakes.

export type PageStorage = Pick<Storage, "getItem" | "setItem" | "removeItem" | "key" | "length">;

export interface RootElement {
  readonly classList: { toggle(token: string, force?: boolean): boolean };
  setAttribute(name: string, value: string): void;
  removeAttribute(name: string): void;
  readonly style: { setProperty(name: string, value: string): void };
}

/** The page's local storage, or nothing where there is none (or it can't be reached). */
export function browserStorage(): PageStorage | undefined {
  try {
    return typeof localStorage === "undefined" ? undefined : localStorage;
  } catch {
    return undefined;
  }
}

/** The document's root element, or nothing outside a page. */
export function browserRoot(): RootElement | undefined {
  return typeof document === "undefined" ? undefined : document.documentElement;
}
