// The start-up's first frame is the one that shows the page's first view, not the empty
// document the load ends with: the page says when it is on screen. The shell times its
// start by it and only then loads the other windows' pages, which would otherwise run
// their own start in the same web process while this page is still drawing. The shell
// takes the first word only.
import { windowShell, type WindowShell } from "../frame/app/windowShell";

type FrameRequest = (run: () => void) => unknown;

/**
 * Tells the shell that what the page has committed so far is on screen: in the second
 * animation frame from now, when the frame that drew it has been made.
 */
export function reportFirstView(
  shell: Pick<WindowShell, "firstViewDrawn"> | null = windowShell(),
  frame: FrameRequest = (run) => requestAnimationFrame(() => run()),
): void {
  if (!shell) return;
  frame(() =>
    frame(() => {
      // Without an answer the shell still loads the other pages, a little later.
      shell.firstViewDrawn().catch(() => {});
    }),
  );
}
