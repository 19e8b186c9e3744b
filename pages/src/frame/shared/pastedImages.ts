// Pasted screenshots: which files to keep, what to call them, and storing them.
import { CommandClient } from "../commands/commandClient";

const kExtensions: Record<string, string> = {
  "image/png": "png",
  "image/jpeg": "jpg",
  "image/gif": "gif",
  "image/webp": "webp",
  "image/bmp": "bmp",
};

/** The clipboard's image files, or none when the paste carries any text. */
export function pastedImages(event: Pick<ClipboardEvent, "clipboardData">): File[] {
  const data = event.clipboardData;
  if (!data) return [];
  if (data.getData("text/plain")) return [];
  return Array.from(data.files).filter((file) => file.type.startsWith("image/"));
}

/**
 * Whether a paste shows nothing at all: no text, no types, no files. A web view that keeps a
 * copied picture out of the paste event (WebKitGTK does) gives it only through the clipboard.
 */
export function pasteShowsNothing(event: Pick<ClipboardEvent, "clipboardData">): boolean {
  const data = event.clipboardData;
  return !!data && data.types.length === 0 && data.files.length === 0;
}

type ClipboardReader = Pick<Clipboard, "read">;

const pageClipboard = (): ClipboardReader | undefined =>
  typeof navigator === "undefined" ? undefined : (navigator.clipboard as ClipboardReader | undefined);

/** The clipboard's pictures, read while the user's paste lasts; none with text, or when it cannot be read. */
export async function clipboardPictures(clipboard: ClipboardReader | undefined = pageClipboard()): Promise<File[]> {
  if (!clipboard?.read) return [];
  try {
    const files: File[] = [];
    for (const item of await clipboard.read()) {
      if (item.types.includes("text/plain")) return [];
      const type = item.types.find((t) => t.startsWith("image/"));
      if (type) files.push(new File([await item.getType(type)], "", { type }));
    }
    return files;
  } catch {
    return [];
  }
}

const two = (n: number) => String(n).padStart(2, "0");

export function screenshotName(type: string, date: Date = new Date()): string {
  const day = [date.getFullYear(), two(date.getMonth() + 1), two(date.getDate())].join("-");
  const time = [two(date.getHours()), two(date.getMinutes()), two(date.getSeconds())].join(".");
  return `Screenshot ${day} ${time}.${kExtensions[type] ?? "png"}`;
}

// Browsers call every pasted bitmap "image.png"; that name tells nobody anything.
const kGenericName = /^image\.\w+$/i;

/** Stores each file and attaches it to the context, in order; the first failure stops the rest. */
export async function attachPastedImages(contextId: string, files: readonly File[]): Promise<unknown[]> {
  const refs: unknown[] = [];
  for (const file of files) {
    const stored = await CommandClient.blob.put(new Uint8Array(await file.arrayBuffer()));
    const name = file.name && !kGenericName.test(file.name) ? file.name : screenshotName(file.type);
    refs.push(await CommandClient.ref.attachBlob(contextId, stored.sha256, name));
  }
  return refs;
}
