// Putting the caret into a field that may take a few frames to be shown (a panel just opened,
// a dock still laying out). The user's own first press wins over it.

export interface FrameClock {
  request(run: () => void): number;
  cancel(handle: number): void;
}

const browserFrames: FrameClock = {
  request: (run) => requestAnimationFrame(() => run()),
  cancel: (handle) => cancelAnimationFrame(handle),
};

/** Tries to focus `element` once a frame until it has the focus or `frames` are used; then calls `done`. Gives the cancel. */
export function focusWhenReady(
  element: HTMLElement,
  done: () => void,
  frames = 60,
  clock: FrameClock = browserFrames,
): () => void {
  let handle: number | null = null;
  let left = frames;
  let over = false;
  const stopListening = () => {
    window.removeEventListener("pointerdown", userPressed, true);
    window.removeEventListener("keydown", userPressed, true);
  };
  const finish = (callDone: boolean) => {
    if (over) return;
    over = true;
    if (handle !== null) clock.cancel(handle);
    handle = null;
    stopListening();
    if (callDone) done();
  };
  function userPressed() {
    finish(true);
  }
  const tick = () => {
    handle = null;
    element.focus({ preventScroll: true });
    left -= 1;
    if (element.ownerDocument.activeElement === element || left <= 0) finish(true);
    else handle = clock.request(tick);
  };
  // Seen before any other handler, so that the press still does what it was meant to.
  window.addEventListener("pointerdown", userPressed, true);
  window.addEventListener("keydown", userPressed, true);
  handle = clock.request(tick);
  return () => finish(false);
}
