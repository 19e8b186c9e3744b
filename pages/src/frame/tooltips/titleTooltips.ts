// Tooltips for every element with a title, drawn by the page instead of the web view. The
// desktop's own tooltip follows the pointer only when the pointer moves: when the element under
// it goes away, moves or is drawn again (a dialog closed, a panel re-rendered) the old text stays
// on screen. This one closes when its trigger leaves the document, moves, loses the pointer, is
// pressed, or the window loses focus.
//
// While the pointer rests on an element its title is held here and the attribute left empty,
// which keeps the web view's own tooltip from showing; the title comes back when the pointer
// leaves. An element that the title alone names is named by an aria-label meanwhile. A title the
// page sets while it is held is taken over; one the page removes is not brought back.

export const kTooltipDelayMs = 500;

export interface TooltipView {
  text: string;
  /** The trigger's box when the tooltip was shown, in viewport pixels. */
  anchor: { left: number; top: number; width: number; height: number };
}

export interface TitleTooltipDeps {
  doc: Document;
  win: Window;
  show(view: TooltipView | null): void;
  delayMs?: number;
  /** Runs `check` on the next frame (requestAnimationFrame unless given); returns a cancel. */
  nextFrame?(check: () => void): () => void;
}

interface Held {
  el: Element;
  /** The title, or null once the page removed it. */
  text: string | null;
  /** The aria-label set here, to take away again. */
  label: string | null;
  observer: MutationObserver;
  anchor: TooltipView["anchor"] | null;
  /** Pressed or moved: nothing shows until the pointer comes again. */
  dismissed: boolean;
}

function boxOf(el: Element): TooltipView["anchor"] {
  const r = el.getBoundingClientRect();
  return { left: r.left, top: r.top, width: r.width, height: r.height };
}

function sameBox(a: TooltipView["anchor"], b: TooltipView["anchor"]): boolean {
  return (
    Math.abs(a.left - b.left) < 0.5 &&
    Math.abs(a.top - b.top) < 0.5 &&
    Math.abs(a.width - b.width) < 0.5 &&
    Math.abs(a.height - b.height) < 0.5
  );
}

/** The title names the element when nothing else does: no label and no text of its own. */
function namedByTitleAlone(el: Element): boolean {
  return !el.hasAttribute("aria-label") && !el.hasAttribute("aria-labelledby") && (el.textContent ?? "").trim() === "";
}

function titledAncestor(target: EventTarget | null): Element | null {
  const el = target as Element | null;
  return typeof el?.closest === "function" ? el.closest("[title]:not([title=''])") : null;
}

/** Starts drawing the page's tooltips; the returned function stops it and gives every title back. */
export function installTitleTooltips(deps: TitleTooltipDeps): () => void {
  const { doc, win, show } = deps;
  const delayMs = deps.delayMs ?? kTooltipDelayMs;
  const nextFrame =
    deps.nextFrame ??
    ((check: () => void) => {
      const id = win.requestAnimationFrame(check);
      return () => win.cancelAnimationFrame(id);
    });
  let held: Held | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let stopWatching: (() => void) | null = null;

  const hide = () => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
    if (held?.anchor) {
      held.anchor = null;
      show(null);
    }
  };

  const dismiss = () => {
    if (!held) return;
    hide();
    held.dismissed = true;
  };

  // What the page did to the title while it was held.
  const follow = (records: MutationRecord[]) => {
    if (!held || records.length === 0) return;
    const now = held.el.getAttribute("title");
    if (now === "") return;
    if (now === null) {
      held.text = null;
      hide();
      return;
    }
    held.text = now;
    held.el.setAttribute("title", "");
    if (held.label !== null) {
      held.el.setAttribute("aria-label", now);
      held.label = now;
    }
    if (held.anchor) show({ text: now, anchor: held.anchor });
  };

  const release = () => {
    if (!held) return;
    const h = held;
    follow(h.observer.takeRecords());
    h.observer.disconnect();
    held = null;
    stopWatching?.();
    stopWatching = null;
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
    if (h.anchor) show(null);
    if (h.text !== null && h.el.getAttribute("title") === "") h.el.setAttribute("title", h.text);
    if (h.label !== null && h.el.getAttribute("aria-label") === h.label) h.el.removeAttribute("aria-label");
  };

  // Each frame while an element is held: gone from the document, it lets go; moved, it hides.
  const watch = () => {
    stopWatching = nextFrame(() => {
      stopWatching = null;
      if (!held) return;
      if (!held.el.isConnected) {
        release();
        return;
      }
      if (held.anchor && !sameBox(held.anchor, boxOf(held.el))) dismiss();
      watch();
    });
  };

  const take = (el: Element) => {
    const text = el.getAttribute("title") ?? "";
    const label = namedByTitleAlone(el) ? text : null;
    const observer = new MutationObserver(follow);
    el.setAttribute("title", "");
    if (label !== null) el.setAttribute("aria-label", label);
    observer.observe(el, { attributes: true, attributeFilter: ["title"] });
    held = { el, text, label, observer, anchor: null, dismissed: false };
    timer = setTimeout(() => {
      timer = undefined;
      if (!held || held.dismissed || held.text === null || !held.el.isConnected) return;
      held.anchor = boxOf(held.el);
      show({ text: held.text, anchor: held.anchor });
    }, delayMs);
    watch();
  };

  const onOver = (e: Event) => {
    const target = e.target as Node | null;
    if (held && target && held.el.contains(target)) return;
    const el = titledAncestor(e.target);
    release();
    if (el) take(el);
  };

  const onOut = (e: Event) => {
    if (!held) return;
    const to = (e as PointerEvent).relatedTarget as Node | null;
    if (to && held.el.contains(to)) return;
    release();
  };

  doc.addEventListener("pointerover", onOver, true);
  doc.addEventListener("pointerout", onOut, true);
  doc.addEventListener("pointerdown", dismiss, true);
  doc.addEventListener("keydown", dismiss, true);
  doc.addEventListener("wheel", dismiss, { capture: true, passive: true });
  // The title stays held: the pointer may still rest on the element when the window comes back.
  win.addEventListener("blur", dismiss);
  return () => {
    release();
    doc.removeEventListener("pointerover", onOver, true);
    doc.removeEventListener("pointerout", onOut, true);
    doc.removeEventListener("pointerdown", dismiss, true);
    doc.removeEventListener("keydown", dismiss, true);
    doc.removeEventListener("wheel", dismiss, { capture: true });
    win.removeEventListener("blur", dismiss);
  };
}
