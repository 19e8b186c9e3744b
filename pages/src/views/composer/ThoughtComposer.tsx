// The box at the foot of the context panel that holds the composer: a thought typed here,
// with an optional mark, is added to the context on Enter. What is typed is kept as the
// context's draft at every keystroke.
import { Fragment, useCallback, useEffect, useLayoutEffect, useRef, useState, type ClipboardEvent, type KeyboardEvent } from "react";
import { attachScreenshots } from "../attachments";
import { CommandClient } from "../../frame/commands/commandClient";
import { Button, fitToContent } from "../../frame/controls";
import { MarkChip } from "../../frame/shared/MarkChip";
import { ArrowUpIcon, ChevronDownIcon, PaperclipIcon } from "../../frame/shared/icons";
import { clipboardPictures, pastedImages, pasteShowsNothing } from "../../frame/shared/pastedImages";
import { kScrollLatestEvent } from "../../frame/stream/streamEvents";
import { readDraft, writeDraft } from "../../frame/ui/drafts";
import { applyMarkTyping, backspaceRemovesMark, markPlaceholders, type MarkedText } from "../../frame/ui/marks";
import { keyLabel } from "../../frame/ui/platform";
import { runGuarded } from "../../frame/ui/runGuarded";
import { draftKey } from "../../frame/workspace/composerDrafts";
import { kFocusComposerEvent } from "../../frame/app/appEvents";
import { readerOn } from "../../frame/workspace/workspaceController";
import { setComposerHidden } from "../../frame/ui/composerHidden";
import { restoreAfterFailure } from "./composerSend";

export const kComposerPlaceholder = "Write a thought…";
export const kComposerLabel = "Write a thought";
export const kAttachTitle = "Attach files (or paste a screenshot, or drop files on the window)";
export const kAddTitle = "Add (Enter)";
export const kHideTitle = "Hide the composer (what you typed is kept)";
export const kHideLabel = "Hide the composer";

export interface ThoughtComposerProps {
  contextId: string;
  panel: string;
  onAttach: () => void;
}

const kNothing: MarkedText = { text: "", mark: null };

function focusAtEnd(area: HTMLTextAreaElement | null): void {
  if (!area) return;
  area.focus();
  area.setSelectionRange(area.value.length, area.value.length);
}

/** Nothing holds the keyboard: the composer may take it without taking it from anyone. */
function keyboardIsFree(): boolean {
  const active = document.activeElement;
  return !active || active === document.body || active === document.documentElement;
}

// The dock draws a panel's body hidden until it has placed it, and a hidden box
// cannot take the keyboard; on a slow start that is still so when the composer
// mounts. It tries again on the next frames while nothing else has the keyboard.
const kMountFocusFrames = 60;

function focusOnceShown(area: HTMLTextAreaElement | null, wanted: () => boolean): () => void {
  let frame: number | null = null;
  let left = kMountFocusFrames;
  const attempt = () => {
    frame = null;
    if (!area || !wanted()) return;
    focusAtEnd(area);
    if (document.activeElement !== area && keyboardIsFree() && --left > 0) frame = requestAnimationFrame(attempt);
  };
  attempt();
  return () => {
    if (frame !== null) cancelAnimationFrame(frame);
  };
}

/** The hint's words, with the keys and prefixes to type drawn as code. */
function hintParts(): { text: string; code?: boolean }[] {
  return [
    { text: "Enter adds · Shift+Enter new line · Markdown works · start with " },
    { text: "?", code: true },
    { text: " for a question, " },
    { text: "[]", code: true },
    { text: " for an action, " },
    { text: ";", code: true },
    { text: " for an insight, " },
    { text: ":", code: true },
    { text: " for a fact · paste a screenshot · " },
    { text: keyLabel("Ctrl+K"), code: true },
    { text: " switch · " },
    { text: keyLabel("Ctrl+S"), code: true },
    { text: " checkpoint" },
  ];
}

// A short panel keeps the hint to one line; the whole of it is then its tooltip.
function ComposerHint() {
  const parts = hintParts();
  return (
    <p className="mt-1 text-[11px] text-muted-foreground" data-composer-hint="" title={parts.map((p) => p.text).join("")}>
      {parts.map((p, i) =>
        p.code ? (
          <code key={i} className="font-mono">
            {p.text}
          </code>
        ) : (
          <Fragment key={i}>{p.text}</Fragment>
        ),
      )}
    </p>
  );
}

export function ThoughtComposer({ contextId, panel, onAttach }: ThoughtComposerProps) {
  const [draft, setDraftState] = useState<MarkedText>(() => readDraft(draftKey(contextId)));
  const latest = useRef({ contextId, draft });
  const sending = useRef(false);
  const area = useRef<HTMLTextAreaElement>(null);

  const show = useCallback((next: MarkedText) => {
    latest.current = { ...latest.current, draft: next };
    setDraftState(next);
  }, []);
  const keep = useCallback(
    (next: MarkedText) => {
      show(next);
      writeDraft(draftKey(latest.current.contextId), next);
    },
    [show],
  );

  // Another context: its own draft.
  useEffect(() => {
    if (latest.current.contextId === contextId) return;
    latest.current = { contextId, draft: readDraft(draftKey(contextId)) };
    setDraftState(latest.current.draft);
  }, [contextId]);

  useEffect(() => {
    const stopTrying = focusOnceShown(area.current, () => !readerOn(panel));
    const onFocusAsked = (e: Event) => {
      const auto = (e as CustomEvent<{ auto?: boolean } | null>).detail?.auto === true;
      if (!(auto && readerOn(panel))) focusAtEnd(area.current);
    };
    const onWindowFocus = () => {
      if (keyboardIsFree() && !document.querySelector('[role="dialog"]') && !readerOn(panel)) focusAtEnd(area.current);
    };
    window.addEventListener(kFocusComposerEvent, onFocusAsked);
    window.addEventListener("focus", onWindowFocus);
    return () => {
      stopTrying();
      window.removeEventListener(kFocusComposerEvent, onFocusAsked);
      window.removeEventListener("focus", onWindowFocus);
    };
  }, [panel]);

  const add = async () => {
    const sent = latest.current.draft;
    const target = latest.current.contextId;
    if (sent.text.trim() === "" || sending.current) return;
    sending.current = true;
    keep(kNothing);
    window.dispatchEvent(new CustomEvent(kScrollLatestEvent, { detail: { contextId: target, panel } }));
    const added = await runGuarded(() =>
      CommandClient.entry.add({ context_id: target, kind: sent.mark ?? "thought", body: sent.text }),
    );
    sending.current = false;
    if (!added) {
      // Nothing is lost: the failed text goes back before whatever was typed since.
      const here = latest.current.contextId === target;
      const restored = restoreAfterFailure(sent, here ? latest.current.draft : readDraft(draftKey(target)));
      if (here) keep(restored);
      else writeDraft(draftKey(target), restored);
    }
    focusAtEnd(area.current);
  };

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.nativeEvent.isComposing) return;
    if (backspaceRemovesMark(e.key, e.currentTarget, latest.current.draft.mark)) {
      e.preventDefault();
      keep({ ...latest.current.draft, mark: null });
    } else if (e.key === "Enter" && !e.shiftKey) {
      e.preventDefault();
      void add();
    }
  };

  const onPaste = (e: ClipboardEvent<HTMLTextAreaElement>) => {
    const images = pastedImages(e.nativeEvent);
    if (images.length > 0) {
      e.preventDefault();
      void attachScreenshots(contextId, images, panel);
    } else if (pasteShowsNothing(e.nativeEvent)) {
      // A copied picture the paste does not show is read from the clipboard.
      e.preventDefault();
      void clipboardPictures().then((files) => {
        if (files.length > 0) void attachScreenshots(contextId, files, panel);
      });
    }
  };

  // The box grows with its text up to its maximum height, then scrolls.
  useLayoutEffect(() => {
    if (area.current) fitToContent(area.current);
  }, [draft.text]);

  const blank = draft.text.trim() === "";
  return (
    <div className="border-t border-border px-3 pb-2 pt-2" data-thought-composer={contextId}>
      <div className="mx-auto max-w-[760px]">
        <div className="flex items-end gap-1.5 rounded-lg border border-input bg-surface px-2 py-1 focus-within:border-accent focus-within:ring-2 focus-within:ring-ring/30">
          {draft.mark && (
            <MarkChip
              mark={draft.mark}
              onRemove={() => {
                keep({ ...latest.current.draft, mark: null });
                focusAtEnd(area.current);
              }}
            />
          )}
          <textarea
            ref={area}
            rows={1}
            className="max-h-60 min-h-7 flex-1 resize-none overflow-y-auto bg-transparent px-1 py-1 text-[13.5px] leading-5 text-foreground outline-none"
            placeholder={draft.mark ? markPlaceholders[draft.mark] : kComposerPlaceholder}
            aria-label={kComposerLabel}
            spellCheck
            value={draft.text}
            onChange={(e) => keep(applyMarkTyping(latest.current.draft, e.target.value))}
            onKeyDown={onKeyDown}
            onPaste={onPaste}
          />
          <Button variant="ghost" size="icon" title={kAttachTitle} aria-label={kAttachTitle} onClick={onAttach}>
            <PaperclipIcon size={15} />
          </Button>
          <Button variant="default" size="icon" title={kAddTitle} aria-label={kAddTitle} disabled={blank} onClick={() => void add()}>
            <ArrowUpIcon size={15} />
          </Button>
          <Button variant="ghost" size="icon" title={kHideTitle} aria-label={kHideLabel} onClick={() => setComposerHidden(true)}>
            <ChevronDownIcon size={15} />
          </Button>
        </div>
        <ComposerHint />
      </div>
    </div>
  );
}
