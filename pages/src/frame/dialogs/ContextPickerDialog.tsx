// Choosing a context, or typing the title of a new one, in a dialog.
import { useEffect, useId, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useStore } from "zustand";
import { DialogBody, DialogFooter, DialogFrame } from "../controls/DialogFrame";
import { Input } from "../controls/Input";
import { KeyBox } from "../controls/ShortcutKeys";
import { classNames } from "../shared/classNames";
import { dataStore, type DataStore } from "../store/dataStore";
import { errorText, toast } from "../ui/toast";
import { uiStore } from "../ui/uiStore";
import {
  listFieldKeys,
  pickerCandidates,
  pickerRows,
  selectionAfterTyping,
  settledSelection,
  stepSelection,
  type PickableContext,
  type PickerRow,
  type SelectionFacts,
} from "./contextPicker";

export interface ContextPickerDialogProps {
  title: string;
  preview?: string;
  excludeId?: string | null;
  hintId?: string | null;
  onPick: (id: string, title: string) => unknown;
  onNew?: (title: string) => unknown;
  /** Closes the dialog; the UI store's `closeDialog` unless given. */
  onClose?: () => void;
  store?: DataStore;
}

const closeUiDialog = () => uiStore.getState().closeDialog();

export function ContextPickerDialog({
  title,
  preview,
  excludeId,
  hintId,
  onPick,
  onNew,
  onClose = closeUiDialog,
  store = dataStore,
}: ContextPickerDialogProps) {
  const contexts = useStore(store, (s) => s.contexts) as unknown as PickableContext[];
  const [query, setQuery] = useState("");
  const candidates = useMemo(
    () => pickerCandidates(contexts, { excludeId, hintId, query }),
    [contexts, excludeId, hintId, query],
  );
  const rows = useMemo(() => pickerRows(candidates, !!onNew, query, hintId), [candidates, onNew, query, hintId]);
  const facts = (list: PickableContext[], typedText: string): SelectionFacts => ({
    withNew: !!onNew,
    candidates: list.length,
    hinted: hintId != null && list.some((c) => c.id === hintId),
    typed: typedText.trim() !== "",
  });
  const [selected, setSelected] = useState(() => settledSelection(facts(candidates, "")));
  const busy = useRef(false);
  const list = useRef<HTMLDivElement>(null);

  // Contexts may arrive or change while the dialog is open; the selection follows an emptiness flip.
  const seenCount = useRef(candidates.length);
  useEffect(() => {
    const before = seenCount.current;
    seenCount.current = candidates.length;
    if (before > 0 !== candidates.length > 0) setSelected(settledSelection(facts(candidates, query)));
    // eslint-disable-next-line react-hooks/exhaustive-deps -- only when the candidates change: the query and the facts are read as they are then.
  }, [candidates]);

  useEffect(() => {
    list.current?.querySelector<HTMLElement>(`[data-row="${selected}"]`)?.scrollIntoView?.({ block: "nearest" });
  }, [selected]);

  const typeQuery = (next: string) => {
    const after = pickerCandidates(contexts, { excludeId, hintId, query: next });
    setSelected(selectionAfterTyping(candidates.length, facts(after, next)));
    seenCount.current = after.length;
    setQuery(next);
  };

  const confirm = async (row: PickerRow | undefined) => {
    if (!row || busy.current) return;
    busy.current = true;
    try {
      if (row.kind === "new") await onNew?.(query.trim());
      else await onPick(row.id, row.title);
    } catch (failure) {
      toast.error(errorText(failure));
    } finally {
      busy.current = false;
      onClose();
    }
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) =>
    listFieldKeys(
      event,
      (by) => setSelected((at) => stepSelection(at, by, rows.length)),
      () => void confirm(rows[selected]),
    );

  const listId = useId();
  return (
    <DialogFrame open onOpenChange={(open) => !open && onClose()} title={title} className="max-w-[36rem]">
      {preview && (
        <div
          data-picker-preview=""
          className="selectable line-clamp-4 shrink-0 whitespace-pre-wrap border-b border-border bg-muted px-5 py-2.5 text-[12.5px] text-muted-foreground"
        >
          {preview}
        </div>
      )}
      <DialogBody className="flex flex-col gap-2">
        <Input
          data-autofocus=""
          value={query}
          role="combobox"
          aria-expanded
          aria-controls={listId}
          aria-activedescendant={rows.length ? `${listId}-${selected}` : undefined}
          placeholder={onNew ? "Search contexts, or type a title for a new one…" : "Search contexts…"}
          onChange={(event) => typeQuery(event.currentTarget.value)}
          onKeyDown={onKeyDown}
        />
        <div ref={list} id={listId} role="listbox" aria-label={title} className="max-h-[34vh] overflow-y-auto">
          {rows.length === 0 && <p className="px-2 py-3 text-[13px] text-muted-foreground">No matching context.</p>}
          {rows.map((row, i) => (
            <div
              key={row.kind === "new" ? "new" : row.id}
              id={`${listId}-${i}`}
              data-row={i}
              role="option"
              aria-selected={i === selected}
              onMouseMove={() => i !== selected && setSelected(i)}
              onClick={() => void confirm(row)}
              className={classNames(
                "flex cursor-default items-center gap-2 rounded-md px-2 py-1.5 text-[13px]",
                i === selected && "bg-muted",
                row.kind === "new" && "text-accent",
              )}
            >
              <span className="min-w-0 flex-1 truncate">{row.kind === "new" ? row.text : row.title}</span>
              {row.kind === "context" && row.hinted && (
                <span className="text-[11px] text-muted-foreground">captured here</span>
              )}
            </div>
          ))}
        </div>
      </DialogBody>
      <DialogFooter className="justify-start gap-4 text-[11.5px] text-muted-foreground">
        <span>
          <KeyBox>↑</KeyBox>
          <KeyBox>↓</KeyBox> choose
        </span>
        <span>
          <KeyBox>↵</KeyBox> confirm
        </span>
        <span>
          <KeyBox>esc</KeyBox> cancel
        </span>
      </DialogFooter>
    </DialogFrame>
  );
}
