// The step view's texts: body blocks with their markup shown as key caps.
import { Fragment } from "react";
import { KeyBox, ShortcutKeys } from "../../frame/controls/ShortcutKeys";
import { keyCaps } from "../../frame/ui/platform";
import { effectiveShortcuts, isShortcutId, shownKeyCaps, useShortcutStore } from "../settings";
import { markupParts } from "./guideMarkup";
import type { Block } from "./storyTypes";

export interface GlobalKeys {
  capture: string | null;
  switch: string | null;
}

export const kNoShortcut = "(no shortcut set)";

function WorkspaceKeys({ id }: { id: string }) {
  useShortcutStore((s) => s.changed);
  const keys = isShortcutId(id) ? effectiveShortcuts()[id] : undefined;
  if (!keys) return <>{kNoShortcut}</>;
  const caps = shownKeyCaps(keys).map((part) => (part === "+" ? part : (keyCaps(part)[0] ?? part)));
  return (
    <span className="inline-flex items-center gap-0.5 align-middle">
      {caps.map((cap, i) => (
        <KeyBox key={i}>{cap}</KeyBox>
      ))}
    </span>
  );
}

export function MarkedText({ text, keys }: { text: string; keys: GlobalKeys }) {
  return (
    <>
      {markupParts(text).map((part, i) => {
        switch (part.kind) {
          case "text":
            return <Fragment key={i}>{part.text}</Fragment>;
          case "shortcut":
            return <WorkspaceKeys key={i} id={part.id} />;
          case "app":
            return <ShortcutKeys key={i} app={part.keys} className="align-middle" />;
          case "global": {
            const accelerator = keys[part.which];
            return accelerator ? (
              <ShortcutKeys key={i} global={accelerator} className="align-middle" />
            ) : (
              <Fragment key={i}>{kNoShortcut}</Fragment>
            );
          }
        }
      })}
    </>
  );
}

function BlockView({ block, keys }: { block: Block; keys: GlobalKeys }) {
  const text = (t: string) => <MarkedText text={t} keys={keys} />;
  switch (block.kind) {
    case "paragraph":
      return <p>{text(block.text)}</p>;
    case "note":
      return <p className="text-[12px] text-muted-foreground">{text(block.text)}</p>;
    case "numbered":
      return (
        <ol className="list-decimal space-y-1 pl-5">
          {block.items.map((item, i) => (
            <li key={i}>{text(item)}</li>
          ))}
        </ol>
      );
    case "bullets":
      return (
        <ul className="list-disc space-y-1 pl-5">
          {block.items.map((item, i) => (
            <li key={i}>{text(item)}</li>
          ))}
        </ul>
      );
    case "terms":
      return (
        <dl className="space-y-1.5">
          {block.pairs.map(([term, meaning], i) => (
            <div key={i}>
              <dt className="font-medium text-foreground">{text(term)}</dt>
              <dd className="text-muted-foreground">{text(meaning)}</dd>
            </div>
          ))}
        </dl>
      );
    case "kinds":
      return (
        <div className="space-y-1" role="list">
          {block.rows.map((row) => (
            <div key={row.name} role="listitem" className="grid grid-cols-[2.5rem_5rem_1fr] items-baseline gap-2">
              <span>{row.mark.trim() !== "" && <KeyBox>{row.mark.trim()}</KeyBox>}</span>
              <span className="font-medium">{row.name}</span>
              <span className="text-muted-foreground">{row.meaning}</span>
            </div>
          ))}
        </div>
      );
  }
}

export function GuideBlocks({ blocks, keys }: { blocks: readonly Block[]; keys: GlobalKeys }) {
  return (
    <div className="space-y-2.5">
      {blocks.map((block, i) => (
        <BlockView key={i} block={block} keys={keys} />
      ))}
    </div>
  );
}
