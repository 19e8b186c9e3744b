// How file rows write sizes and fit thumbnails.

export function sizeText(bytes: number | null | undefined): string | null {
  if (typeof bytes !== "number" || !Number.isFinite(bytes) || bytes < 0) return null;
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1_048_576) return `${Math.round(bytes / 1024)} KB`;
  return `${(bytes / 1_048_576).toFixed(1)} MB`;
}

/** The stored width × height and the size, joined by " · ", missing parts left out. */
export function fileLine(ref: { width?: number | null; height?: number | null; size?: number | null }): string {
  const dims = ref.width && ref.height ? `${ref.width}×${ref.height}` : null;
  return [dims, sizeText(ref.size)].filter((x): x is string => x !== null).join(" · ");
}

export const kThumbBox = { width: 360, height: 260 };
const kAssumed = { width: 320, height: 200 };

/** The thumbnail's size fitted into 360 × 260, never enlarged. */
export function thumbBoxSize(w: number | null | undefined, h: number | null | undefined): { width: number; height: number } {
  const width = w && w > 0 ? w : kAssumed.width;
  const height = h && h > 0 ? h : kAssumed.height;
  const scale = Math.min(1, kThumbBox.width / width, kThumbBox.height / height);
  return { width: Math.round(width * scale), height: Math.round(height * scale) };
}

export function showsAsThumbnail(mime: string | null | undefined): boolean {
  return typeof mime === "string" && mime.startsWith("image/") && mime !== "image/svg+xml";
}
