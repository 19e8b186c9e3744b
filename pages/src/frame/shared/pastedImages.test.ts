import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PageCommandError } from "../commands/pageCommandError";
import { FakeBridge, type FakeCall } from "../testing/fakeBridge";
import { attachPastedImages, clipboardPictures, pastedImages, pasteShowsNothing, screenshotName } from "./pastedImages";

function paste(text: string, files: File[] | null) {
  if (files === null) return { clipboardData: null };
  return {
    clipboardData: { getData: (kind: string) => (kind === "text/plain" ? text : ""), files } as unknown as DataTransfer,
  };
}

const png = new File([new Uint8Array([1, 2, 3])], "image.png", { type: "image/png" });
const jpg = new File([new Uint8Array([4])], "holiday.jpg", { type: "image/jpeg" });
const pdf = new File([new Uint8Array([5])], "doc.pdf", { type: "application/pdf" });

describe("pastedImages", () => {
  it.each([
    ["no clipboard data", paste("", null), []],
    ["text and an image", paste("hello", [png]), []],
    ["images only", paste("", [png, jpg]), [png, jpg]],
    ["images among other files", paste("", [pdf, png]), [png]],
    ["nothing", paste("", []), []],
  ])("%s", (_name, event, files) => {
    expect(pastedImages(event)).toEqual(files);
  });
});

describe("a paste that shows nothing and the clipboard behind it", () => {
  const shows = (types: string[], files: File[] = []) => ({ clipboardData: { types, files } as unknown as DataTransfer });
  it.each([
    ["nothing at all", shows([]), true],
    ["text", shows(["text/plain"]), false],
    ["files", shows(["Files"], [png]), false],
    ["no clipboard data", { clipboardData: null }, false],
  ])("%s", (_name, event, nothing) => {
    expect(pasteShowsNothing(event)).toBe(nothing);
  });

  const item = (types: Record<string, Blob>) => ({ types: Object.keys(types), getType: async (t: string) => types[t] });
  const reader = (items: unknown[]) => ({ read: async () => items as ClipboardItems });

  it("reads the clipboard's pictures as unnamed files of their type", async () => {
    const files = await clipboardPictures(reader([item({ "image/png": new Blob([new Uint8Array([1, 2])]) })]));
    expect(files.map((f) => [f.name, f.type, f.size])).toEqual([["", "image/png", 2]]);
  });

  it.each([
    ["a picture with text", reader([item({ "text/plain": new Blob(["x"]), "image/png": new Blob(["y"]) })])],
    ["no picture", reader([item({ "text/html": new Blob(["<b>"]) })])],
    ["a refused read", { read: () => Promise.reject(new Error("not allowed")) }],
    ["no clipboard", undefined],
  ])("gives nothing for %s", async (_name, clipboard) => {
    expect(await clipboardPictures(clipboard)).toEqual([]);
  });
});

describe("screenshotName", () => {
  const when = new Date(2025, 0, 5, 9, 7, 3);
  it.each([
    ["image/png", "Screenshot 2025-01-05 09.07.03.png"],
    ["image/jpeg", "Screenshot 2025-01-05 09.07.03.jpg"],
    ["image/gif", "Screenshot 2025-01-05 09.07.03.gif"],
    ["image/webp", "Screenshot 2025-01-05 09.07.03.webp"],
    ["image/bmp", "Screenshot 2025-01-05 09.07.03.bmp"],
    ["image/tiff", "Screenshot 2025-01-05 09.07.03.png"],
    ["", "Screenshot 2025-01-05 09.07.03.png"],
  ])("%s", (type, name) => {
    expect(screenshotName(type, when)).toBe(name);
  });

  it("names two images of the same second alike", () => {
    expect(screenshotName("image/png", new Date(2025, 11, 31, 23, 59, 59, 10))).toBe(
      screenshotName("image/png", new Date(2025, 11, 31, 23, 59, 59, 990)),
    );
  });
});

describe("attachPastedImages", () => {
  let fake: FakeBridge;
  const when = new Date(2025, 2, 4, 10, 20, 30);

  beforeEach(() => {
    fake = new FakeBridge();
    vi.stubGlobal("window", { __morBridge: fake.object });
    vi.useFakeTimers({ toFake: ["Date"], now: when });
  });

  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  const attached = () =>
    fake.calls.filter((c) => c.cmd === "ref_attach_blob").map((c) => (c.args as { name: string }).name);

  function answer(failPut = -1) {
    let puts = 0;
    fake.handler = (call: FakeCall) => {
      if (call.cmd === "blob_put") {
        if (puts++ === failPut) throw { code: "io", message: "disk full" };
        return { sha256: `sha${puts}`, size: 1 };
      }
      const args = call.args as { sha256: string; name: string };
      return { id: `ref-${args.sha256}`, name: args.name };
    };
  }

  it.each([
    ["image.png", "image/png", "Screenshot 2025-03-04 10.20.30.png"],
    ["IMAGE.PNG", "image/png", "Screenshot 2025-03-04 10.20.30.png"],
    ["image.jpeg", "image/jpeg", "Screenshot 2025-03-04 10.20.30.jpg"],
    ["", "image/webp", "Screenshot 2025-03-04 10.20.30.webp"],
    ["holiday.jpg", "image/jpeg", "holiday.jpg"],
    ["image.copy.png", "image/png", "image.copy.png"],
    ["my image.png", "image/png", "my image.png"],
  ])("a file named %j (%s) is attached as %s", async (fileName, type, name) => {
    answer();
    const refs = await attachPastedImages("c1", [new File([new Uint8Array([9])], fileName, { type })]);
    expect(attached()).toEqual([name]);
    expect(refs).toEqual([{ id: "ref-sha1", name }]);
  });

  it("sends the raw bytes, then attaches by hash to the context", async () => {
    answer();
    await attachPastedImages("c1", [png, jpg]);
    expect(fake.calls.map((c) => c.cmd)).toEqual(["blob_put", "ref_attach_blob", "blob_put", "ref_attach_blob"]);
    expect(Array.from(fake.calls[0].args as Uint8Array)).toEqual([1, 2, 3]);
    expect(fake.calls[1].args).toEqual({ context_id: "c1", sha256: "sha1", name: "Screenshot 2025-03-04 10.20.30.png" });
    expect(fake.calls[3].args).toEqual({ context_id: "c1", sha256: "sha2", name: "holiday.jpg" });
  });

  it("stops at a failed store, keeping the ones before it, and passes the failure on", async () => {
    answer(1);
    const error = await attachPastedImages("c1", [png, jpg, png]).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(PageCommandError);
    expect((error as PageCommandError).code).toBe("io");
    expect(attached()).toEqual(["Screenshot 2025-03-04 10.20.30.png"]);
    expect(fake.calls.map((c) => c.cmd)).toEqual(["blob_put", "ref_attach_blob", "blob_put"]);
  });
});
