// The saved versions of a context, newest first, with what each changed; one can be restored.
import { useEffect, useState } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { Button, DialogFooter, DialogFrame } from "../../frame/controls";
import type { DialogFields } from "../../frame/dialogs/dialogRequest";
import { closeDialog } from "../../frame/controls/closingFooter";
import { withErrorToast } from "../../frame/app/actions";
import { classNames } from "../../frame/shared/classNames";
import { fullDateTimeLabel, relativeTime } from "../../frame/shared/format";
import { flushAll } from "../../frame/store/flushRegistry";
import { toast } from "../../frame/ui/toast";
import { changedFields, fieldChip, savedVersions, shownFields, type Revision } from "./historyModel";

export function EditHistoryDialog({ contextId }: DialogFields<"history">) {
  const [versions, setVersions] = useState<Revision[]>([]);
  const [selected, setSelected] = useState(0);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let current = true;
    setVersions([]);
    setSelected(0);
    void (async () => {
      // What is typed but not yet saved is part of the newest version.
      await flushAll();
      try {
        const list = (await CommandClient.revision.list("context", contextId)) as Revision[];
        if (current) setVersions(Array.isArray(list) ? list : []);
      } catch {
        // The list stays empty.
      }
    })();
    return () => {
      current = false;
    };
  }, [contextId]);

  const version = versions[selected];
  const restore = async () => {
    if (!version || selected === 0 || busy) return;
    setBusy(true);
    await flushAll();
    const done = await withErrorToast(async () => {
      await CommandClient.revision.restore(version.id);
      return true;
    });
    setBusy(false);
    if (!done) return;
    toast.info("Restored. The version you replaced is still in this history.");
    closeDialog();
  };
  const fields = version ? shownFields(version) : [];

  return (
    <DialogFrame
      open
      onOpenChange={(open) => !open && closeDialog()}
      title="Edit history"
      description="Earlier versions of this context. Restoring never deletes anything."
      className="max-w-[52rem]"
    >
      <div className="flex min-h-0 flex-1">
        <div className="w-[15rem] shrink-0 overflow-y-auto border-r border-border p-2" data-history-versions="">
          {versions.length === 0 ? (
            <p className="p-2 text-[12.5px] text-muted-foreground">Loading…</p>
          ) : (
            versions.map((v, i) => (
              <button
                key={v.id}
                type="button"
                aria-pressed={i === selected}
                data-version={i}
                onClick={() => setSelected(i)}
                className={classNames("mb-1 block w-full rounded-md px-2 py-1.5 text-left", i === selected ? "bg-accent/15" : "hover:bg-muted")}
              >
                <span className="block text-[12.5px]">
                  {i === 0 ? "Current · " : ""}
                  <span title={fullDateTimeLabel(v.created_at)}>{relativeTime(v.created_at)}</span>
                </span>
                <span className="mt-0.5 flex flex-wrap gap-1">
                  {changedFields(versions, i).map((key) => (
                    <span key={key} data-chip="" className="rounded bg-muted px-1.5 text-[10.5px] text-muted-foreground">
                      {fieldChip(key)}
                    </span>
                  ))}
                </span>
              </button>
            ))
          )}
        </div>
        <div className="min-w-0 flex-1 overflow-y-auto px-5 py-4" data-history-fields="">
          {version &&
            (fields.length === 0 ? (
              <p className="text-[13px] text-muted-foreground">This version was empty.</p>
            ) : (
              fields.map((f) => (
                <div key={f.key} className="mb-3">
                  <div className="label mb-0.5">{f.label}</div>
                  <p className="select-text whitespace-pre-wrap text-[13px]">{f.text}</p>
                </div>
              ))
            ))}
        </div>
      </div>
      <DialogFooter>
        <span className="mr-auto text-[12px] text-muted-foreground">{savedVersions(versions.length)}</span>
        <Button variant="ghost" onClick={closeDialog}>
          Close
        </Button>
        <Button variant="default" disabled={!version || selected === 0 || busy} onClick={() => void restore()}>
          Restore this version
        </Button>
      </DialogFooter>
    </DialogFrame>
  );
}
