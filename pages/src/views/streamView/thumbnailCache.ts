// Thumbnails of attachments, shared by every row that shows one: each is fetched once, kept
// while a row holds it, and its object URL revoked once it has been idle among the oldest.

export const kIdleThumbnailsKept = 48;

interface Slot {
  url: Promise<string | null>;
  holders: number;
  idleSince: number;
}

export interface ThumbnailDeps {
  fetch: (id: string) => Promise<ArrayBuffer>;
  toUrl: (bytes: ArrayBuffer) => string;
  revoke: (url: string) => void;
  now: () => number;
}

export function createThumbnailCache(deps: ThumbnailDeps) {
  const slots = new Map<string, Slot>();

  const drop = (id: string, slot: Slot) => {
    slots.delete(id);
    void slot.url.then((url) => url && deps.revoke(url));
  };

  const sweep = () => {
    const idle = [...slots].filter(([, s]) => s.holders === 0).sort((a, b) => a[1].idleSince - b[1].idleSince);
    for (let i = 0; i < idle.length - kIdleThumbnailsKept; i++) drop(idle[i][0], idle[i][1]);
  };

  return {
    /** Holds the thumbnail of `id`: its object URL, or null when there is none to show. */
    hold(id: string): Promise<string | null> {
      let slot = slots.get(id);
      if (!slot) {
        const url = deps.fetch(id).then(
          (bytes) => (bytes.byteLength > 0 ? deps.toUrl(bytes) : null),
          () => null,
        );
        slot = { url, holders: 0, idleSince: 0 };
        slots.set(id, slot);
        // A failed or empty thumbnail is asked again next time.
        const made = slot;
        void url.then((u) => {
          if (u === null && slots.get(id) === made && made.holders === 0) slots.delete(id);
        });
      }
      slot.holders += 1;
      return slot.url;
    },
    release(id: string): void {
      const slot = slots.get(id);
      if (!slot || slot.holders === 0) return;
      slot.holders -= 1;
      if (slot.holders === 0) {
        slot.idleSince = deps.now();
        sweep();
      }
    },
    size: () => slots.size,
  };
}

export type ThumbnailCache = ReturnType<typeof createThumbnailCache>;
