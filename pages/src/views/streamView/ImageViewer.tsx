// The whole image of an attachment, loaded from the file store, in a dialog.
import { useEffect, useState } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { Button, DialogBody, DialogFooter, DialogFrame } from "../../frame/controls";
import { runGuarded } from "../../frame/ui/runGuarded";
import { fileLine } from "./fileSizes";
import type { StreamRef } from "./streamItems";

export function ImageViewer({ file, onClose }: { file: StreamRef; onClose: () => void }) {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    let made: string | null = null;
    CommandClient.blob.get(file.locator).then(
      (bytes) => {
        if (!live || bytes.byteLength === 0) return;
        made = URL.createObjectURL(new Blob([bytes], { type: file.mime || "image/png" }));
        setUrl(made);
      },
      // An original that cannot be read leaves the viewer loading.
      () => {},
    );
    return () => {
      live = false;
      if (made) URL.revokeObjectURL(made);
    };
  }, [file.locator, file.mime]);
  const line = fileLine(file);
  return (
    <DialogFrame open onOpenChange={(open) => !open && onClose()} title={file.title} className="max-w-[56rem]">
      <DialogBody className="flex items-center justify-center">
        {url ? <img src={url} alt={file.title} className="max-h-[60vh] max-w-full object-contain" /> : <p>Loading…</p>}
      </DialogBody>
      <DialogFooter>
        {line && <span className="mr-auto text-xs text-muted-foreground">{line}</span>}
        <Button variant="ghost" onClick={() => void runGuarded(() => CommandClient.ref.open(file.id))}>
          Open original
        </Button>
        <Button onClick={onClose}>Close</Button>
      </DialogFooter>
    </DialogFrame>
  );
}
