// Test stand-ins for page storage and the root element.
import type { PageStorage, RootElement } from "./pageStorage";

export class FakeStorage implements PageStorage {
  readonly map = new Map<string, string>();
  failReads = false;
  failWrites = false;

  constructor(entries: Record<string, string> = {}) {
    for (const [k, v] of Object.entries(entries)) this.map.set(k, v);
  }
  get length() {
    if (this.failReads) throw new Error("storage refused");
    return this.map.size;
  }
  key(i: number) {
    if (this.failReads) throw new Error("storage refused");
    return [...this.map.keys()][i] ?? null;
  }
  getItem(k: string) {
    if (this.failReads) throw new Error("storage refused");
    return this.map.get(k) ?? null;
  }
  setItem(k: string, v: string) {
    if (this.failWrites) throw new Error("quota");
    this.map.set(k, v);
  }
  removeItem(k: string) {
    if (this.failWrites) throw new Error("quota");
    this.map.delete(k);
  }
}

export class FakeRoot implements RootElement {
  readonly classes = new Set<string>(["dark"]);
  readonly attrs = new Map<string, string>();
  readonly props = new Map<string, string>();
  readonly classList = {
    toggle: (token: string, force?: boolean) => {
      const on = force ?? !this.classes.has(token);
      if (on) this.classes.add(token);
      else this.classes.delete(token);
      return on;
    },
  };
  readonly style = { setProperty: (name: string, value: string) => void this.props.set(name, value) };
  setAttribute(name: string, value: string) {
    this.attrs.set(name, value);
  }
  removeAttribute(name: string) {
    this.attrs.delete(name);
  }
}
