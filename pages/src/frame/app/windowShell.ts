// The shell's operations on the page's own window, behind the page's title bar.
// The shell grants them to the main window only; elsewhere they reject.

export interface WindowShell {
  minimize(): Promise<unknown>;
  toggleMaximize(): Promise<unknown>;
  /** Asks to close; the program then only hides the main window. */
  close(): Promise<unknown>;
  isMaximized(): Promise<unknown>;
  /** Starts moving the window with the pointer. */
  startDrag(): Promise<unknown>;
  /** Says that the page's first view is on screen (the main window's page, once). */
  firstViewDrawn(): Promise<unknown>;
}

interface BridgeWithShell {
  shell?: Partial<WindowShell>;
}

/** The operations of this page's window, or null without a shell. */
export function windowShell(): WindowShell | null {
  const bridge = typeof window === "undefined" ? undefined : (window.__morBridge as BridgeWithShell | undefined);
  const shell = bridge?.shell;
  if (!shell) return null;
  const op = (name: keyof WindowShell) => () => {
    const run = shell[name];
    if (typeof run !== "function") return Promise.reject(`the shell has no window operation ${name}`);
    try {
      return Promise.resolve(run.call(shell));
    } catch (thrown) {
      return Promise.reject(thrown);
    }
  };
  return {
    minimize: op("minimize"),
    toggleMaximize: op("toggleMaximize"),
    close: op("close"),
    isMaximized: op("isMaximized"),
    startDrag: op("startDrag"),
    firstViewDrawn: op("firstViewDrawn"),
  };
}
