// Connecting a thought or a context to another context or thought, found by search.
import { useEffect, useId, useRef, useState, type KeyboardEvent } from "react";
import { useStore } from "zustand";
import { CommandClient } from "../commands/commandClient";
import { DialogBody, DialogFrame } from "../controls/DialogFrame";
import { Input } from "../controls/Input";
import { connectRelations, entityTypeLabel, relationLabels, type Relation } from "../shared/vocabulary";
import { classNames } from "../shared/classNames";
import { dataStore, type DataStore } from "../store/dataStore";
import { runGuarded } from "../ui/runGuarded";
import { toast, type Toaster } from "../ui/toast";
import { uiStore } from "../ui/uiStore";
import {
  connectDescription,
  connectInput,
  kConnectMinQuery,
  kConnectSearchDelayMs,
  kConnectSearchLimit,
  recentContextItems,
  searchItems,
  type ConnectItem,
  type ConnectSubject,
} from "./connectItems";
import { listFieldKeys, stepSelection } from "./contextPicker";
import type { DialogFields } from "./dialogRequest";

export interface ConnectCommands {
  search(query: string, limit: number): Promise<unknown>;
  link: { add(input: unknown): Promise<unknown> };
}

export interface ConnectDialogProps extends DialogFields<"link"> {
  commands?: ConnectCommands;
  toaster?: Toaster;
  store?: DataStore;
  onClose?: () => void;
}

const closeUiDialog = () => uiStore.getState().closeDialog();

export function ConnectDialog({
  subject,
  commands = CommandClient,
  toaster = toast,
  store = dataStore,
  onClose = closeUiDialog,
}: ConnectDialogProps) {
  const s = subject as ConnectSubject;
  const contexts = useStore(store, (st) => st.contexts);
  const [query, setQuery] = useState("");
  const [relation, setRelation] = useState<Relation>("related");
  const [results, setResults] = useState<ConnectItem[]>([]);
  const [selected, setSelected] = useState(0);
  const picking = useRef(false);
  const list = useRef<HTMLDivElement>(null);
  // Which query a search answer belongs to; a later change, or closing, makes it stale.
  const asked = useRef(0);
  useEffect(() => () => void (asked.current = -1), []);

  const trimmed = query.trim();
  const searching = trimmed.length >= kConnectMinQuery;
  const items = searching ? results : recentContextItems(contexts, s);

  useEffect(() => {
    const ticket = ++asked.current;
    if (!searching) {
      setResults([]);
      return;
    }
    const timer = setTimeout(() => {
      commands.search(trimmed, kConnectSearchLimit).then(
        (reply) => {
          if (asked.current !== ticket) return;
          setResults(searchItems(reply, s));
          setSelected(0);
        },
        () => {}, // a failed search leaves the list as it was
      );
    }, kConnectSearchDelayMs);
    return () => clearTimeout(timer);
    // The subject and the commands stay the same while the dialog is open.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [trimmed, searching]);

  useEffect(() => {
    list.current?.querySelector<HTMLElement>(`[data-row="${selected}"]`)?.scrollIntoView?.({ block: "nearest" });
  }, [selected]);

  const pick = async (item: ConnectItem | undefined) => {
    if (!item || picking.current) return;
    picking.current = true;
    const done = await runGuarded(() => commands.link.add(connectInput(s, item, relation)), toaster);
    picking.current = false;
    if (!done) return;
    toaster.info("Connected");
    onClose();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) =>
    listFieldKeys(
      event,
      (by) => setSelected((at) => stepSelection(at, by, items.length)),
      () => void pick(items[selected]),
    );

  const listId = useId();
  return (
    <DialogFrame
      open
      onOpenChange={(open) => !open && onClose()}
      title="Connect"
      description={connectDescription(s)}
      className="max-w-[36rem]"
    >
      <DialogBody className="flex flex-col gap-2">
        <div className="flex gap-1" role="group" aria-label="Relation">
          {connectRelations.map((r) => (
            <button
              key={r}
              type="button"
              aria-pressed={r === relation}
              onClick={() => setRelation(r)}
              className={classNames(
                "rounded-md border px-2.5 py-1 text-[12px]",
                r === relation ? "border-accent bg-accent/10 text-foreground" : "border-border text-muted-foreground hover:bg-muted",
              )}
            >
              {relationLabels[r].out}
            </button>
          ))}
        </div>
        <Input
          data-autofocus=""
          value={query}
          role="combobox"
          aria-expanded
          aria-controls={listId}
          aria-activedescendant={items.length ? `${listId}-${selected}` : undefined}
          placeholder="Search contexts and entries…"
          onChange={(event) => {
            setQuery(event.currentTarget.value);
            setSelected(0);
          }}
          onKeyDown={onKeyDown}
        />
        <div ref={list} id={listId} role="listbox" aria-label="Connect to" className="max-h-[36vh] overflow-y-auto">
          {items.length === 0 && (
            <p className="px-2 py-3 text-[13px] text-muted-foreground">{searching ? "Nothing found." : "Type to search."}</p>
          )}
          {items.map((item, i) => (
            <button
              type="button"
              key={`${item.type}:${item.id}`}
              id={`${listId}-${i}`}
              data-row={i}
              role="option"
              aria-selected={i === selected}
              tabIndex={-1}
              onMouseMove={() => i !== selected && setSelected(i)}
              onClick={() => void pick(item)}
              className={classNames(
                "flex w-full cursor-default items-center gap-2 rounded-md px-2 py-1.5 text-left text-[13px]",
                i === selected && "bg-muted",
              )}
            >
              <span className="w-16 shrink-0 text-[11px] text-muted-foreground">{entityTypeLabel(item.type)}</span>
              <span className="min-w-0 flex-1 truncate">{item.label}</span>
              {item.sub && <span className="shrink-0 text-[11px] text-muted-foreground">{item.sub}</span>}
            </button>
          ))}
        </div>
      </DialogBody>
    </DialogFrame>
  );
}
