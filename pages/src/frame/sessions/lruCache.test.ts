import { describe, expect, it } from "vitest";
import { LruCache } from "./lruCache";
import { clearSpots, forgetSpots, panelSpot, rememberSpot, spotFor } from "./spots";

describe("LruCache", () => {
  it("evicts the oldest set, peek and has leave recency alone", () => {
    const evicted: string[] = [];
    const c = new LruCache<string, number>(2, (k) => evicted.push(k));
    c.set("a", 1);
    c.set("b", 2);
    expect(c.peek("a")).toBe(1);
    expect(c.has("a")).toBe(true);
    c.set("c", 3);
    expect(evicted).toEqual(["a"]);
    c.set("b", 4);
    c.set("d", 5);
    expect(evicted).toEqual(["a", "c"]);
    expect(c.keys()).toEqual(["b", "d"]);
    expect(c.take("b")).toBe(4);
    expect(c.size).toBe(1);
  });
});

describe("spots", () => {
  const spot = (cursor: string) => ({ key: "", cursor, offset: 0, atEnd: false });
  it("prefers the panel's spot and forgets all of a context", () => {
    clearSpots();
    rememberSpot("c1", spot("1:a"));
    rememberSpot("c1", spot("2:b"), "p1");
    expect(spotFor("c1", "p1")?.cursor).toBe("2:b");
    rememberSpot("c1", spot("3:c"));
    expect(spotFor("c1", "p2")?.cursor).toBe("3:c");
    expect(panelSpot("c1", "p1")?.cursor).toBe("2:b");
    forgetSpots("c1");
    expect(spotFor("c1", "p1")).toBeUndefined();
  });
});
