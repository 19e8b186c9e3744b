// The capture bar: header, text area, what was saved or is being recorded,
// switch mode's rows and the footer of keys. Its state lives in the bar store.
import { useEffect, useLayoutEffect, useRef, type ClipboardEvent, type KeyboardEvent, type PointerEvent } from "react";
import { useStore } from "zustand";
// From its own file: the controls' index would pull the main page's menus and dialogs into
// the common chunk this page loads.
import { ShortcutKeys } from "../../frame/controls/ShortcutKeys";
import { windowShell } from "../../frame/app/windowShell";
import { classNames } from "../../frame/shared/classNames";
import { MarkChip } from "../../frame/shared/MarkChip";
import { MicrophoneIcon, PlayIcon, XIcon } from "../../frame/shared/icons";
import { clipboardPictures, pastedImages, pasteShowsNothing } from "../../frame/shared/pastedImages";
import { backspaceRemovesMark, kMarkHint, markPlaceholders } from "../../frame/ui/marks";
import { isMac } from "../../frame/ui/platform";
import { durationText, shownDestination, type BarMode } from "./barModel";
import { rowsOf, type BarStore } from "./barStore";
import { DestinationPicker } from "./DestinationPicker";
import { SwitchResults } from "./SwitchResults";

// The text area's height fits its text, borders included, so no scroll bar shows until it reaches its limit.
function fitToContent(area: HTMLTextAreaElement): void {
  area.style.height = "auto";
  area.style.height = `${area.scrollHeight + area.offsetHeight - area.clientHeight}px`;
}

const kModeNames: Record<BarMode, string> = {
  capture: "Capture",
  switch: "Switch · search",
  new: "New context",
  checkpoint: "Checkpoint",
};

const kPlaceholders: Record<Exclude<BarMode, "capture">, string> = {
  switch: "Switch to… (type to search contexts and notes)",
  new: "Name the new context",
  checkpoint: "Add a note to this checkpoint (optional)",
};

export const kIdlePlaceholder = `What's on your mind?   (${kMarkHint})`;
export const kListeningPlaceholder = "Listening…  (you can also type)";
export const kWaitingPlaceholder = "What did you say? Type it, or leave it as audio.";
export const kMicrophoneKey = isMac ? "⌃M" : "Ctrl+M";

function KeyButton({
  keys,
  label,
  primary,
  disabled,
  onClick,
}: {
  keys: string;
  label: string;
  primary?: boolean;
  disabled?: boolean;
  onClick(): void;
}) {
  return (
    <button
      type="button"
      disabled={disabled}
      onMouseDown={(event) => event.preventDefault()}
      onClick={onClick}
      className={classNames(
        "inline-flex h-7 items-center gap-1.5 rounded-md px-2 text-[12.5px] disabled:opacity-40",
        primary ? "bg-accent text-accent-foreground hover:bg-accent/90" : "text-muted-foreground hover:bg-muted",
      )}
    >
      <ShortcutKeys app={keys} />
      <span>{label}</span>
    </button>
  );
}

export function CaptureBar({ store }: { store: BarStore }) {
  const s = useStore(store);
  const root = useRef<HTMLElement>(null);
  const area = useRef<HTMLTextAreaElement>(null);
  const player = useRef<HTMLAudioElement | null>(null);

  // The shell sizes the window to the page: every change of the content's height is reported.
  const sendHeight = () => {
    const el = root.current;
    if (el) store.getState().reportHeight(Math.ceil(el.getBoundingClientRect().height));
  };
  useEffect(() => {
    const el = root.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => sendHeight());
    observer.observe(el);
    return () => observer.disconnect();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  useEffect(() => {
    if (s.shownCount === 0) return;
    if (area.current) fitToContent(area.current);
    sendHeight();
    const timers = [setTimeout(sendHeight, 150), setTimeout(sendHeight, 600)];
    return () => timers.forEach(clearTimeout);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [s.shownCount]);

  const focusArea = () => {
    const el = area.current;
    if (!el) return;
    el.focus();
    el.setSelectionRange(el.value.length, el.value.length);
  };
  useEffect(() => {
    const frame = requestAnimationFrame(focusArea);
    return () => cancelAnimationFrame(frame);
  }, [s.focusRequest]);
  useEffect(() => {
    const onFocus = () => focusArea();
    window.addEventListener("focus", onFocus);
    return () => window.removeEventListener("focus", onFocus);
  }, []);
  useLayoutEffect(() => {
    if (area.current) fitToContent(area.current);
  }, [s.text, s.mode]);
  // A wider or narrower window wraps the text (and the placeholder) anew.
  useEffect(() => {
    const refit = () => area.current && fitToContent(area.current);
    window.addEventListener("resize", refit);
    return () => window.removeEventListener("resize", refit);
  }, []);

  const capture = s.mode === "capture";
  const recording = s.recorder.phase !== "idle";
  const held = s.recorder.recording;
  const activeId = s.active?.id ?? null;
  const shown = shownDestination(s.chosen, s.contexts, s.composerId, s.active);
  const chosenShown = s.chosen !== null && shown?.id === s.chosen.id;
  const fallback = shownDestination(null, s.contexts, s.composerId, s.active);
  const rows = s.mode === "switch" ? rowsOf(s) : [];
  const blank = !s.text.trim();
  const a = store.getState();

  // The bar's own keys; true when the key was the bar's.
  const barKey = (event: KeyboardEvent<HTMLElement>): boolean => {
    if (event.nativeEvent.isComposing) return false;
    const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
    const command = (event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey;
    const take = () => {
      event.preventDefault();
      event.stopPropagation();
      return true;
    };
    if (command && key === "k") return take() && (a.setMode("switch"), true);
    if (command && key === "n") return take() && (a.setMode("new"), true);
    if (command && key === "s") return take() && (a.setMode("checkpoint"), true);
    if (event.ctrlKey && !event.metaKey && !event.altKey && key === "m") {
      take();
      if (capture) void a.toggleRecording();
      return true;
    }
    if (key === "Escape" && !s.pickerOpen) {
      take();
      if (!capture) a.backToCapture();
      else if (recording) void a.cancelRecording();
      else void a.dismiss();
      return true;
    }
    return false;
  };

  const onKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    if (barKey(event) || s.pickerOpen || event.nativeEvent.isComposing) return;
    const plain = !event.ctrlKey && !event.metaKey && !event.altKey && !event.shiftKey;
    const command = (event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey;
    if (event.key === "Enter" && (plain || command)) {
      event.preventDefault();
      if (s.mode === "capture") {
        if (recording) void a.toggleRecording();
        else void a.save(command);
      } else if (s.mode === "switch") {
        if (command) void a.createFromText();
        else void a.chooseRow(s.selected);
      } else if (s.mode === "new") void a.createFromText();
      else void a.saveCheckpoint();
      return;
    }
    if (capture && event.key === "Tab" && plain) {
      event.preventDefault();
      void a.openPicker();
      return;
    }
    if (s.mode === "switch" && (event.key === "ArrowDown" || event.key === "ArrowUp") && plain) {
      event.preventDefault();
      a.moveSelection(event.key === "ArrowDown" ? 1 : -1);
      return;
    }
    if (capture && area.current && backspaceRemovesMark(event.key, area.current, s.mark)) {
      event.preventDefault();
      a.removeMark();
    }
  };

  const onPaste = (event: ClipboardEvent<HTMLTextAreaElement>) => {
    if (!capture) return;
    const files = pastedImages(event);
    if (files.length > 0) {
      event.preventDefault();
      void a.pasteImages(files);
      return;
    }
    if (!pasteShowsNothing(event.nativeEvent)) return;
    // Nothing would be pasted anyway; the pictures, if any, come from the clipboard.
    event.preventDefault();
    void clipboardPictures().then((read) => {
      if (read.length > 0) void a.pasteImages(read);
    });
  };

  const onHeaderPointerDown = (event: PointerEvent<HTMLElement>) => {
    if (event.button !== 0 || event.target !== event.currentTarget) return;
    windowShell()
      ?.startDrag()
      .catch(() => {});
  };

  const play = () => {
    if (!held) return;
    player.current?.pause();
    player.current = new Audio(held.url);
    player.current.play().catch(() => {});
  };

  const placeholder = !capture
    ? kPlaceholders[s.mode as Exclude<BarMode, "capture">]
    : recording
      ? kListeningPlaceholder
      : held
        ? kWaitingPlaceholder
        : s.mark
          ? markPlaceholders[s.mark]
          : kIdlePlaceholder;

  return (
    <main
      ref={root}
      className="flex min-h-[120px] flex-col bg-surface text-foreground"
      data-capture-bar=""
      data-mode={s.mode}
      onKeyDown={onKeyDown}
    >
      <header
        className="flex h-9 shrink-0 items-center gap-2 px-3 text-[12.5px]"
        data-drag-region=""
        onPointerDown={onHeaderPointerDown}
      >
        <span className="font-semibold" data-value="mode-name">
          {kModeNames[s.mode]}
        </span>
        {capture && shown && (
          <button
            type="button"
            data-value="destination"
            className="inline-flex h-6 max-w-[18rem] items-center gap-1 rounded-md bg-muted px-2 text-[12px]"
            title={chosenShown ? `Back to ${fallback ? fallback.title : "the Inbox"}` : "Choose another context (Tab)"}
            onMouseDown={(event) => event.preventDefault()}
            onClick={() => (chosenShown ? a.resetChoice() : void a.openPicker())}
          >
            <span className="truncate">{shown.title}</span>
            {chosenShown && <XIcon size={11} style={{ opacity: 0.6 }} />}
          </button>
        )}
        {capture && !shown && (
          <span data-value="destination" className="text-muted-foreground">
            Inbox <span className="opacity-70">(no active context)</span>
          </span>
        )}
        {capture && s.mark && <MarkChip mark={s.mark} onRemove={a.removeMark} />}
        {s.mode === "checkpoint" && s.active && (
          <span className="truncate text-muted-foreground" data-value="checkpoint-context">
            {s.active.title}
          </span>
        )}
        {s.tutorial && (
          <span
            className="ml-auto rounded bg-accent-soft px-1.5 py-0.5 text-[11px] text-accent"
            title="This bar saves into the tutorial's example data, not your own workspace"
          >
            Tutorial · demo data
          </span>
        )}
      </header>

      {capture && s.pickerOpen && (
        <DestinationPicker
          contexts={s.contexts}
          activeId={activeId}
          openIds={s.openIds}
          shownId={shown?.id ?? null}
          onPick={a.pick}
          onClose={a.closePicker}
          onBarKey={barKey}
        />
      )}

      <div className="px-3">
        <textarea
          ref={area}
          aria-label={kModeNames[s.mode]}
          className="block max-h-[10rem] w-full resize-none overflow-y-auto rounded-md border border-input bg-surface px-2.5 py-1.5 text-[14px] leading-6 outline-none focus:border-accent"
          rows={capture ? 2 : 1}
          spellCheck={capture || s.mode === "checkpoint"}
          placeholder={placeholder}
          value={s.text}
          onChange={(event) => a.type(event.target.value)}
          onPaste={onPaste}
        />
      </div>

      {capture && recording && (
        <p className="flex items-center gap-1.5 px-3 pt-1.5 text-[12.5px]" data-value="recording">
          <span className="h-2 w-2 animate-pulse rounded-full bg-danger" />
          <span>Recording {durationText(s.recorder.elapsedMs)}</span>
          <span className="text-muted-foreground">· Enter to stop · Esc to cancel</span>
        </p>
      )}
      {capture && !recording && held && (
        <p className="flex items-center gap-1.5 px-3 pt-1.5 text-[12.5px]" data-value="voice-note">
          <button type="button" title="Play back" aria-label="Play back" className="rounded p-0.5 hover:bg-muted" onClick={play}>
            <PlayIcon size={13} />
          </button>
          <span>Voice note {durationText(held.ms)}</span>
          <button
            type="button"
            title="Discard recording"
            aria-label="Discard recording"
            className="rounded p-0.5 text-muted-foreground hover:bg-muted"
            onClick={a.discardRecording}
          >
            <XIcon size={12} />
          </button>
        </p>
      )}
      {capture && s.lastSaved && s.status !== "error" && (
        <p className="truncate px-3 pt-1.5 text-[12.5px] text-muted-foreground" data-value="saved-line">
          Saved to <span className="text-foreground">{s.lastSaved.where}</span>{" "}
          {s.lastSaved.quoted ? `“${s.lastSaved.snippet}”` : `· ${s.lastSaved.snippet}`}
        </p>
      )}

      {s.mode === "switch" && (
        <div className="pt-1.5">
          <SwitchResults
            rows={rows}
            selected={s.selected}
            activeId={activeId}
            typed={!blank}
            onSelect={a.select}
            onChoose={(index) => void a.chooseRow(index)}
          />
        </div>
      )}

      <footer className="mt-auto px-2 pb-1.5 pt-1.5" data-value="footer">
        {s.status === "saved" ? (
          <p className="flex items-center gap-1.5 px-1 text-[12.5px] text-accent" data-status="saved">
            <span aria-hidden="true">✓</span> {s.message}
          </p>
        ) : s.status === "error" ? (
          <p className="truncate px-1 text-[12.5px] text-danger" data-status="error" title={s.message}>
            {s.message}
          </p>
        ) : capture ? (
          <>
            <div className="flex flex-wrap items-center gap-0.5">
              <KeyButton
                keys="Enter"
                label={shown ? "Capture here" : "Capture to Inbox"}
                primary
                disabled={blank && !held}
                onClick={() => void (recording ? a.toggleRecording() : a.save(false))}
              />
              <KeyButton keys="Ctrl+Enter" label="Inbox" disabled={blank && !held} onClick={() => void a.save(true)} />
              <KeyButton keys="Tab" label="Other context" onClick={() => void a.openPicker()} />
              <button
                type="button"
                className={classNames(
                  "inline-flex h-7 w-7 items-center justify-center rounded-md hover:bg-muted",
                  recording ? "text-danger" : "text-muted-foreground",
                )}
                aria-label={recording ? "Stop recording" : "Record a voice note"}
                title={recording ? `Stop recording (${kMicrophoneKey})` : `Record a voice note (${kMicrophoneKey})`}
                onMouseDown={(event) => event.preventDefault()}
                onClick={() => void a.toggleRecording()}
              >
                <MicrophoneIcon size={15} />
              </button>
              <KeyButton keys="Esc" label="Dismiss" onClick={() => void a.dismiss()} />
            </div>
            <div className="flex flex-wrap items-center gap-0.5">
              <KeyButton keys="Ctrl+K" label="Switch" onClick={() => a.setMode("switch")} />
              <KeyButton keys="Ctrl+N" label="New context" onClick={() => a.setMode("new")} />
              <KeyButton keys="Ctrl+S" label="Checkpoint" onClick={() => a.setMode("checkpoint")} />
              {s.recorder.error && (
                <span className="truncate px-1 text-[12px] text-danger" data-value="recorder-error">
                  {s.recorder.error}
                </span>
              )}
            </div>
          </>
        ) : (
          <div className="flex flex-wrap items-center gap-0.5">
            {s.mode === "switch" && (
              <>
                <KeyButton keys="Enter" label="Open" primary disabled={rows.length === 0} onClick={() => void a.chooseRow(s.selected)} />
                <KeyButton keys="Ctrl+Enter" label="Create new" disabled={blank} onClick={() => void a.createFromText()} />
                <span className="inline-flex h-7 items-center gap-1.5 px-2 text-[12.5px] text-muted-foreground">
                  <ShortcutKeys app="↑↓" />
                  Choose
                </span>
              </>
            )}
            {s.mode === "new" && (
              <KeyButton keys="Enter" label="Create and open" primary disabled={blank} onClick={() => void a.createFromText()} />
            )}
            {s.mode === "checkpoint" && (
              <KeyButton keys="Enter" label="Save checkpoint" primary onClick={() => void a.saveCheckpoint()} />
            )}
            <KeyButton keys="Esc" label="Back" onClick={a.backToCapture} />
          </div>
        )}
      </footer>
    </main>
  );
}
