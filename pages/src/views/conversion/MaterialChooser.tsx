// Which part of the material goes: chosen branches, further contexts, further notebooks.
import { useState } from "react";
import { materialToggleText } from "./conversionTexts";
import type { PreviewBranch } from "./previewTypes";

export interface Titled {
  id: string;
  title: string;
}

export interface MaterialChooserProps {
  branches: readonly PreviewBranch[];
  chosenBranches: readonly string[];
  extraContexts: readonly string[];
  inputNotebooks: readonly string[];
  /** Open from the start: the user already chose something of it. */
  startsOpen: boolean;
  contextTitle(id: string): string;
  notebookTitle(id: string): string;
  contextChoices: readonly Titled[];
  notebookChoices: readonly Titled[];
  onBranch(id: string, chosen: boolean): void;
  onExtraContext(id: string, added: boolean): void;
  onInputNotebook(id: string, added: boolean): void;
}

function Chips({ ids, label, onRemove }: { ids: readonly string[]; label(id: string): string; onRemove(id: string): void }) {
  return (
    <ul className="flex flex-wrap gap-1.5">
      {ids.map((id) => (
        <li key={id} className="flex items-center gap-1 rounded-full bg-muted px-2 py-0.5">
          {label(id)}
          <button type="button" aria-label={`Remove ${label(id)}`} className="text-muted-foreground hover:text-foreground" onClick={() => onRemove(id)}>
            ×
          </button>
        </li>
      ))}
    </ul>
  );
}

function AddChoice({ label, choices, onAdd }: { label: string; choices: readonly Titled[]; onAdd(id: string): void }) {
  return (
    <select className="mt-1 rounded-md border border-input bg-surface px-2 py-1" value="" aria-label={label} onChange={(e) => e.target.value && onAdd(e.target.value)}>
      <option value="">{label}</option>
      {choices.map((c) => (
        <option key={c.id} value={c.id}>
          {c.title}
        </option>
      ))}
    </select>
  );
}

export function MaterialChooser(props: MaterialChooserProps) {
  const [open, setOpen] = useState(props.startsOpen);
  const groups = new Map<string, PreviewBranch[]>();
  for (const b of props.branches) groups.set(b.context_id, [...(groups.get(b.context_id) ?? []), b]);
  const counts = { branches: props.chosenBranches.length, extraContexts: props.extraContexts.length, inputNotebooks: props.inputNotebooks.length };
  return (
    <section className="text-[12.5px]" data-convert-material="">
      <button type="button" aria-expanded={open} className="font-medium hover:underline" onClick={() => setOpen(!open)}>
        {materialToggleText(counts, open)}
      </button>
      {open && (
        <div className="mt-2 flex flex-col gap-3 pl-2">
          {[...groups].map(([contextId, branches]) => (
            <fieldset key={contextId}>
              <legend>Branches of “{props.contextTitle(contextId)}” (none ticked: all of it)</legend>
              {branches.map((b) => (
                <label key={b.id} className="flex items-center gap-1.5">
                  <input type="checkbox" checked={props.chosenBranches.includes(b.id)} onChange={(e) => props.onBranch(b.id, e.target.checked)} />
                  {b.label || "(empty)"}
                  {b.beneath > 0 && <span className="text-muted-foreground">+{b.beneath}</span>}
                </label>
              ))}
            </fieldset>
          ))}
          <div>
            <p>More contexts (their own AI setting decides, or your answer for this run)</p>
            <Chips ids={props.extraContexts} label={props.contextTitle} onRemove={(id) => props.onExtraContext(id, false)} />
            <AddChoice label="Add a context…" choices={props.contextChoices} onAdd={(id) => props.onExtraContext(id, true)} />
          </div>
          <div>
            <p>More notebooks as material (never changed)</p>
            <Chips ids={props.inputNotebooks} label={props.notebookTitle} onRemove={(id) => props.onInputNotebook(id, false)} />
            <AddChoice label="Add a notebook…" choices={props.notebookChoices} onAdd={(id) => props.onInputNotebook(id, true)} />
          </div>
        </div>
      )}
    </section>
  );
}
