// What a conversion would send, to whom, and what it never sends.
import { kNeverSent, kStandingTexts, whatIsSentText } from "./conversionTexts";
import type { ConversionPreview } from "./previewTypes";

export interface WhatIsSentProps {
  preview: ConversionPreview;
  excluded: readonly string[];
  onExclude(notebookId: string, excluded: boolean): void;
}

export function WhatIsSent({ preview: p, excluded, onExclude }: WhatIsSentProps) {
  return (
    <section className="flex flex-col gap-1.5 text-[12.5px]" data-convert-sent="">
      <h3 className="text-[13px] font-semibold">What will be sent</h3>
      <p>{whatIsSentText(p)}</p>
      {p.notebooks.length > 0 && (
        <div>
          <p>Notebooks linked to its thoughts (used as material; never changed):</p>
          {p.notebooks.map((n) => (
            <label key={n.id} className="flex items-center gap-1.5">
              <input type="checkbox" checked={!excluded.includes(n.id)} onChange={(e) => onExclude(n.id, !e.target.checked)} />
              <span>{n.title}</span>
              <span className="text-muted-foreground">
                {n.excluded_by_you ? "not used" : `${n.notes_included} of ${n.notes} notes${n.title_included ? "" : ", title withheld"}`}
              </span>
            </label>
          ))}
        </div>
      )}
      {p.contexts.length > 1 &&
        p.contexts.map((c) => (
          <p key={c.context_id}>
            {c.title}: {kStandingTexts[c.standing] ?? c.standing}
          </p>
        ))}
      {p.left_out.map((l, i) => (
        <p key={i} className="text-muted-foreground">
          Not sent: {l.count} {l.what} ({l.reason})
        </p>
      ))}
      <p className="text-muted-foreground">{kNeverSent}</p>
    </section>
  );
}
