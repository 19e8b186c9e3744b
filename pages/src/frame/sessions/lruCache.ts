// A map with a capacity: only `set` makes an entry the newest.
export class LruCache<K, V> {
  readonly capacity: number;
  readonly onEvict?: (key: K, value: V) => void;
  readonly m = new Map<K, V>();

  constructor(capacity: number, onEvict?: (key: K, value: V) => void) {
    this.capacity = capacity;
    this.onEvict = onEvict;
  }

  get size(): number {
    return this.m.size;
  }

  has(key: K): boolean {
    return this.m.has(key);
  }

  peek(key: K): V | undefined {
    return this.m.get(key);
  }

  take(key: K): V | undefined {
    const value = this.m.get(key);
    this.m.delete(key);
    return value;
  }

  set(key: K, value: V): void {
    this.m.delete(key);
    this.m.set(key, value);
    while (this.m.size > this.capacity) {
      const [oldKey, oldValue] = this.m.entries().next().value as [K, V];
      this.m.delete(oldKey);
      this.onEvict?.(oldKey, oldValue);
    }
  }

  delete(key: K): void {
    this.m.delete(key);
  }

  keys(): K[] {
    return [...this.m.keys()];
  }

  clear(): void {
    this.m.clear();
  }
}
