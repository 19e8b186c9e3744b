// The strip across the window's top edge. Where the window has no title bar of the system's
// (all but macOS), it carries the drag region and the window buttons.
import { useEffect, useState, type PointerEvent } from "react";
import { WorkTimer } from "../views/timer";
import { errorText, toast } from "../frame/ui/toast";
import { drawsWindowButtons } from "../frame/app/windowChrome";
import { WindowCloseIcon, WindowMaximizeIcon, WindowMinimizeIcon, WindowRestoreIcon } from "../frame/shared/lineIcons";
import { windowShell, type WindowShell } from "../frame/app/windowShell";

export interface TitleBarProps {
  /** Draw the drag region and window buttons. */
  withWindowButtons?: boolean;
  shell?: WindowShell | null;
}

const reportFailure = (failure: unknown) => toast.error(errorText(failure));

/** Whether the window is maximized, read now and after every resize. */
function useMaximized(shell: WindowShell | null): boolean {
  const [maximized, setMaximized] = useState(false);
  useEffect(() => {
    if (!shell) return;
    let live = true;
    const read = () => {
      shell
        .isMaximized()
        .then((answer) => {
          if (live) setMaximized(answer === true);
        })
        .catch(() => {});
    };
    read();
    window.addEventListener("resize", read);
    return () => {
      live = false;
      window.removeEventListener("resize", read);
    };
  }, [shell]);
  return maximized;
}

function WindowButtons({ shell }: { shell: WindowShell | null }) {
  const maximized = useMaximized(shell);
  const run = (op: (s: WindowShell) => Promise<unknown>) => () => {
    if (shell) op(shell).catch(reportFailure);
  };
  const maximizeLabel = maximized ? "Restore" : "Maximize";
  const MaximizeGlyph = maximized ? WindowRestoreIcon : WindowMaximizeIcon;
  return (
    <div className="mor-controls">
      <button type="button" className="mor-wc" aria-label="Minimize" title="Minimize" onClick={run((s) => s.minimize())}>
        <WindowMinimizeIcon size={10} strokeWidth={1} />
      </button>
      <button
        type="button"
        className="mor-wc"
        aria-label={maximizeLabel}
        title={maximizeLabel}
        onClick={run((s) => s.toggleMaximize())}
      >
        <MaximizeGlyph size={10} strokeWidth={1} />
      </button>
      <button type="button" className="mor-wc mor-wc-close" aria-label="Close" title="Close" onClick={run((s) => s.close())}>
        <WindowCloseIcon size={10} strokeWidth={1} />
      </button>
    </div>
  );
}

export function TitleBar({ withWindowButtons = drawsWindowButtons, shell }: TitleBarProps) {
  const [ownShell] = useState(() => (shell === undefined ? windowShell() : shell));
  const onDragStart = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0 || !event.isPrimary) return;
    event.preventDefault();
    ownShell?.startDrag().catch(() => {});
  };

  if (!withWindowButtons)
    return (
      <div className="mor-titlebar" data-titlebar="">
        <div className="flex-1" />
        <div className="mor-timer">
          <WorkTimer />
        </div>
      </div>
    );
  return (
    <div className="mor-titlebar" data-titlebar="">
      <div className="mor-drag" onPointerDown={onDragStart} />
      <div className="mor-timer">
        <WorkTimer />
      </div>
      <WindowButtons shell={ownShell} />
    </div>
  );
}
