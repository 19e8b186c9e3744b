// An attachment in the stream: a thumbnail (loaded only near the visible area) or a chip.
import { lazy, memo, Suspense, useEffect, useRef, useState } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { Button, MenuItem } from "../../frame/controls";
import { LazyMenu as Menu } from "../../frame/controls/LazyMenu";
import { runGuarded } from "../../frame/ui/runGuarded";
import { fileLine, showsAsThumbnail, sizeText, thumbBoxSize } from "./fileSizes";
import type { StreamRef } from "./streamItems";
import { createThumbnailCache } from "./thumbnailCache";

// The viewer loads the first time an image is opened; the press waits for it and opens it on arrival.
const ImageViewer = lazy(() => import("./ImageViewer").then((m) => ({ default: m.ImageViewer })));

export const thumbnails = createThumbnailCache({
  fetch: (id) => CommandClient.ref.thumbnail(id),
  toUrl: (bytes) => URL.createObjectURL(new Blob([bytes], { type: "image/jpeg" })),
  revoke: (url) => URL.revokeObjectURL(url),
  now: () => Date.now(),
});

const kNearMargin = "500px";

const openOriginal = (id: string) => void runGuarded(() => CommandClient.ref.open(id));
const removeFile = (id: string) => void runGuarded(() => CommandClient.ref.remove(id));

function FileMenu({ id }: { id: string }) {
  return (
    <Menu
      aria-label="File actions"
      trigger={
        <Button variant="ghost" size="icon" aria-label="File actions">
          ⋯
        </Button>
      }
    >
      <MenuItem onSelect={() => openOriginal(id)}>Open original</MenuItem>
      <MenuItem danger onSelect={() => removeFile(id)}>
        Remove from this context
      </MenuItem>
    </Menu>
  );
}

function FileChip({ file }: { file: StreamRef }) {
  const size = sizeText(file.size);
  return (
    <button
      type="button"
      className="inline-flex max-w-full items-center gap-2 rounded-md border border-border px-2.5 py-1 text-sm"
      onClick={() => openOriginal(file.id)}
      data-file-chip=""
    >
      <span className="truncate">{file.title}</span>
      {size && <span className="text-xs text-muted-foreground">{size}</span>}
    </button>
  );
}

/** The thumbnail's object URL once the box is near the visible area: undefined while loading, null for none. */
function useNearThumbnail(id: string, box: React.RefObject<HTMLElement | null>) {
  const [url, setUrl] = useState<string | null | undefined>(undefined);
  const [near, setNear] = useState(false);
  useEffect(() => {
    const el = box.current;
    if (!el || near) return;
    if (typeof IntersectionObserver === "undefined") {
      setNear(true);
      return;
    }
    const observer = new IntersectionObserver((seen) => seen.some((s) => s.isIntersecting) && setNear(true), {
      rootMargin: kNearMargin,
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, [box, near]);
  useEffect(() => {
    if (!near) return;
    let live = true;
    void thumbnails.hold(id).then((u) => live && setUrl(u));
    return () => {
      live = false;
      thumbnails.release(id);
    };
  }, [id, near]);
  return url;
}

function Thumbnail({ file, onBroken }: { file: StreamRef; onBroken: () => void }) {
  const box = useRef<HTMLButtonElement>(null);
  const url = useNearThumbnail(file.id, box);
  const [viewing, setViewing] = useState(false);
  useEffect(() => {
    if (url === null) onBroken();
  }, [url, onBroken]);
  const size = thumbBoxSize(file.thumb_w ?? file.width, file.thumb_h ?? file.height);
  const line = fileLine(file);
  return (
    <div>
      <button
        ref={box}
        type="button"
        className={"block overflow-hidden rounded-md border border-border" + (url ? "" : " animate-pulse bg-muted")}
        style={size}
        aria-label={file.title}
        onClick={() => setViewing(true)}
      >
        {url && <img src={url} alt={file.title} width={size.width} height={size.height} className="h-full w-full object-cover" />}
      </button>
      <div className="mt-1 text-sm">{file.title}</div>
      {line && <div className="text-xs text-muted-foreground">{line}</div>}
      {viewing && (
        <Suspense fallback={null}>
          <ImageViewer file={file} onClose={() => setViewing(false)} />
        </Suspense>
      )}
    </div>
  );
}

export const FileRow = memo(function FileRow({ file }: { file: StreamRef }) {
  const [chip, setChip] = useState(!showsAsThumbnail(file.mime));
  return (
    <div className="group/file flex items-start gap-2 py-1 pl-7" data-file={file.id}>
      <div className="min-w-0 flex-1">{chip ? <FileChip file={file} /> : <Thumbnail file={file} onBroken={() => setChip(true)} />}</div>
      <div className="opacity-0 group-hover/file:opacity-100 group-focus-within/file:opacity-100">
        <FileMenu id={file.id} />
      </div>
    </div>
  );
});
