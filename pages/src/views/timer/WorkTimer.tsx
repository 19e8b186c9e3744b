// The work timer in the title bar: a button showing what is tracked and for how long,
// and its menu to pick the mode, start, pause, resume and stop, with today's totals.
import { forwardRef, useEffect, useState, type ComponentPropsWithoutRef } from "react";
import { DropdownMenu } from "radix-ui";
import { Menu, MenuItem, MenuLabel, MenuSeparator, menuRowClass } from "../../frame/controls/Menu";
import { classNames } from "../../frame/shared/classNames";
import { icon } from "../../frame/shared/icons";
import {
  elapsedMs,
  formatClock,
  formatCompact,
  formatShort,
  modeLabel,
  recoveryNote,
  shownTotals,
  workModes,
  type WorkMode,
  type WorkSession,
} from "./workTime";
import { useWorkTimer, workTimer, type WorkTimerStore } from "./workTimerStore";

const TimerIcon = icon("timer", (
  <>
    <circle cx="12" cy="14" r="8" />
    <path d="M12 10v4l2 2M10 2h4" />
  </>
));
const PlayIcon = icon("play", <path d="M7 4v16l13-8z" />);
const PauseIcon = icon("pause", <path d="M8 5v14M16 5v14" />);
const StopIcon = icon("square", <rect x="6" y="6" width="12" height="12" rx="1" />);
const CheckIcon = icon("check", <path d="M20 6 9 17l-5-5" />);

export const kMenuTickMs = 1000;
export const kClosedTickMs = 30_000;

/** The time the menu and the button's title read: it moves only while a session runs. */
function useTimerNow(running: boolean, open: boolean, clock: () => number): number {
  const [now, setNow] = useState(clock);
  useEffect(() => {
    setNow(clock());
    if (!running) return;
    const id = setInterval(() => setNow(clock()), open ? kMenuTickMs : kClosedTickMs);
    return () => clearInterval(id);
  }, [running, open, clock]);
  return now;
}

/** The session's elapsed time, re-read as it reaches each next whole second while running. */
function useTickingElapsed(session: WorkSession | null, clock: () => number): number {
  const [t, setT] = useState(clock);
  useEffect(() => setT(clock()), [session, clock]);
  const running = session?.running_since != null;
  const elapsed = session ? elapsedMs(session, t) : 0;
  useEffect(() => {
    if (!running) return;
    const id = setTimeout(() => setT(clock()), 1005 - (elapsed % 1000));
    return () => clearTimeout(id);
  }, [running, elapsed, clock]);
  return elapsed;
}

interface TimerButtonProps extends ComponentPropsWithoutRef<"button"> {
  session: WorkSession | null;
  now: number;
  clock: () => number;
}

const TimerButton = forwardRef<HTMLButtonElement, TimerButtonProps>(function TimerButton(
  { session, now, clock, className, ...rest },
  ref,
) {
  const elapsed = useTickingElapsed(session, clock);
  const base = classNames(
    "flex h-[18px] items-center gap-1.5 rounded px-1.5 text-[11px] text-muted-foreground outline-none",
    "hover:bg-muted hover:text-foreground focus-visible:ring-1 focus-visible:ring-accent data-[state=open]:bg-muted",
    className,
  );
  if (!session)
    return (
      <button ref={ref} type="button" {...rest} className={base} title="Work timer" aria-label="Work timer" data-timer="idle">
        <TimerIcon size={13} />
      </button>
    );
  const running = session.state === "running";
  const name = `${modeLabel[session.mode]} · ${running ? "running" : "paused"} · ${formatShort(elapsedMs(session, now))}`;
  return (
    <button
      ref={ref}
      type="button"
      {...rest}
      className={classNames(base, running && "text-foreground")}
      title={name}
      aria-label={name}
      data-timer={session.state}
      data-mode={session.mode}
    >
      <span
        className={classNames("size-2 rounded-full", running ? "bg-accent" : "border border-current")}
        aria-hidden="true"
      />
      <span className="font-mono tabular-nums" data-value="elapsed">
        {formatClock(elapsed)}
      </span>
    </button>
  );
});

function TotalLine({ label, ms, strong }: { label: string; ms: number; strong?: boolean }) {
  return (
    <div className={classNames("flex h-6 items-center px-2 text-[12.5px]", strong ? "font-semibold" : "text-muted-foreground")}>
      <span className="flex-1">{label}</span>
      <span className="font-mono tabular-nums" data-total={label}>
        {formatShort(ms)}
      </span>
    </div>
  );
}

export interface WorkTimerProps {
  timer?: WorkTimerStore;
  clock?: () => number;
}

export function WorkTimer({ timer = workTimer, clock = Date.now }: WorkTimerProps) {
  const status = useWorkTimer((s) => s.status, timer);
  const today = useWorkTimer((s) => s.today, timer);
  const picked = useWorkTimer((s) => s.picked, timer);
  const busy = useWorkTimer((s) => s.busy, timer);
  const [open, setOpen] = useState(false);
  useEffect(() => {
    timer.keepFresh();
  }, [timer]);

  const current = status?.current ?? null;
  const running = current?.state === "running";
  const now = useTimerNow(running, open, clock);
  const chosen: WorkMode = current?.mode ?? picked;
  const totals = shownTotals(today, current, now);
  const note = recoveryNote(status, today);
  const keepOpen = (run: () => void) => (event: Event) => {
    event.preventDefault();
    run();
  };

  return (
    <Menu
      trigger={<TimerButton session={current} now={now} clock={clock} />}
      align="end"
      onOpenChange={setOpen}
      className="w-[15.5rem]"
      aria-label="Work timer"
    >
      <MenuLabel>Work timer</MenuLabel>
      <DropdownMenu.RadioGroup value={chosen} onValueChange={(mode) => void timer.pickMode(mode as WorkMode)}>
        {workModes.map((mode) => (
          <DropdownMenu.RadioItem
            key={mode}
            value={mode}
            disabled={busy}
            onSelect={(event) => event.preventDefault()}
            className={menuRowClass}
          >
            <span className="flex w-4 shrink-0 text-accent">
              <DropdownMenu.ItemIndicator>
                <CheckIcon size={14} />
              </DropdownMenu.ItemIndicator>
            </span>
            {modeLabel[mode]}
          </DropdownMenu.RadioItem>
        ))}
      </DropdownMenu.RadioGroup>
      <MenuSeparator />
      <div className="flex h-7 items-center px-2 text-[12.5px] text-muted-foreground" data-value="timer-line">
        {current ? (
          <>
            <span className="flex-1">
              {modeLabel[current.mode]} · {running ? "running" : "paused"}
            </span>
            <span className={classNames("font-mono tabular-nums", running && "text-foreground")}>
              {formatCompact(elapsedMs(current, now))}
            </span>
          </>
        ) : (
          "Not tracking"
        )}
      </div>
      {!current && (
        <MenuItem icon={<PlayIcon size={14} />} disabled={busy} onSelect={keepOpen(() => void timer.start())}>
          Start {modeLabel[picked]}
        </MenuItem>
      )}
      {running && (
        <MenuItem icon={<PauseIcon size={14} />} disabled={busy} onSelect={keepOpen(() => void timer.pause())}>
          Pause
        </MenuItem>
      )}
      {current && !running && (
        <MenuItem icon={<PlayIcon size={14} />} disabled={busy} onSelect={keepOpen(() => void timer.resume())}>
          Resume
        </MenuItem>
      )}
      {current && (
        <MenuItem icon={<StopIcon size={14} />} disabled={busy} onSelect={keepOpen(() => void timer.stop())}>
          Stop
        </MenuItem>
      )}
      <MenuSeparator />
      <MenuLabel>Today</MenuLabel>
      <TotalLine label="Deep Work" ms={totals.deep} />
      <TotalLine label="Shallow Work" ms={totals.shallow} />
      <TotalLine label="Total" ms={totals.total} strong />
      {note && (
        <p className="mx-2 mb-1 mt-1.5 text-[11.5px] leading-snug text-muted-foreground" data-value="recovery-note">
          {note}
        </p>
      )}
    </Menu>
  );
}
