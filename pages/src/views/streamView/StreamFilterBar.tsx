// The row of filters under a context's header: questions, tasks and stray thoughts by status,
// insights, facts and files, with their counts; what does not fit goes into "More".
import { useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { DropdownMenu } from "radix-ui";
import { buttonClass } from "../../frame/controls/Button";
import { menuRowClass } from "../../frame/controls/Menu";
import { CircleIcon, LayersIcon, SpeechBubbleIcon } from "../../frame/shared/lineIcons";
import { classNames } from "../../frame/shared/classNames";
import { CircleQuestionIcon, FileTextIcon, icon, SparklesIcon, XIcon, type IconProps } from "../../frame/shared/icons";
import { fitFilterButtons, kFilterGap } from "./filterFit";
import {
  buttonText,
  choiceCount,
  choiceOptions,
  filterInForce,
  hasLevelSensitive,
  kToggleWords,
  levelOf,
  levelOptions,
  levelsButton,
  moreTooltip,
  offeredKeys,
  toggleCount,
  toggled,
  withChoice,
  type BarCounts,
  type BarKey,
  type ChoiceKey,
  type ViewFilter,
} from "../../frame/stream/viewFilter";

const PaperclipIcon = icon("paperclip", <path d="m21 11-8.6 8.6a5 5 0 0 1-7-7l8.6-8.6a3.3 3.3 0 0 1 4.7 4.7l-8.6 8.6a1.7 1.7 0 0 1-2.4-2.4L15.6 7" />);
const DotsIcon = icon("dots", (
  <>
    <circle cx="5" cy="12" r="1" />
    <circle cx="12" cy="12" r="1" />
    <circle cx="19" cy="12" r="1" />
  </>
));

const kIcons: Record<BarKey, (props: IconProps) => ReactNode> = {
  questions: CircleQuestionIcon,
  actions: CircleIcon,
  files: PaperclipIcon,
  insights: SparklesIcon,
  facts: FileTextIcon,
  stray: SpeechBubbleIcon,
};

/**
 * One fitting pass: how many of the measured buttons fit in the row's width. A row not laid
 * out (a hidden panel) has no width to fit into and keeps every button.
 */
export function measureFilterFit(row: HTMLElement, copy: HTMLElement, shown: { levels: boolean; clear: boolean }): number {
  const keys = [...copy.querySelectorAll("[data-measure-key]")];
  if (row.clientWidth <= 0) return keys.length;
  const width = (node: Element | null) => (node ? node.getBoundingClientRect().width : 0);
  const fixed: number[] = [];
  if (shown.levels) fixed.push(width(copy.querySelector("[data-measure-levels]")));
  if (shown.clear) fixed.push(width(copy.querySelector("[data-measure-clear]")));
  return fitFilterButtons({ widths: keys.map(width), available: row.clientWidth, fixed, more: width(copy.querySelector("[data-measure-more]")) });
}

const isChoice = (key: BarKey): key is ChoiceKey => key === "questions" || key === "actions" || key === "stray";

export interface StreamFilterBarProps {
  /** The panel's view filter: what the user chose, spent values included. */
  filter: ViewFilter;
  /** The counts of the context; the bar is not drawn without them. */
  counts: BarCounts | null;
  /** The new view filter after a choice in the bar. */
  onChange: (next: ViewFilter) => void;
}

const menuContentClass = classNames(
  "z-50 max-h-(--radix-dropdown-menu-content-available-height) min-w-48 overflow-y-auto",
  "rounded-lg border border-border bg-surface p-1 text-foreground shadow-lg outline-none",
);
const kCollision = { top: 28, right: 8, bottom: 8, left: 8 };

function Count({ n }: { n: number }) {
  return <span className="ml-auto pl-3 font-mono text-[11px] tabular-nums text-muted-foreground">{n}</span>;
}

function MenuTitle({ children }: { children: ReactNode }) {
  return <DropdownMenu.Label className="label px-2 pb-1 pt-1.5">{children}</DropdownMenu.Label>;
}

function Separator() {
  return <DropdownMenu.Separator className="my-1 h-px bg-border" />;
}

function RadioRow({ value, disabled, children }: { value: string; disabled?: boolean; children: ReactNode }) {
  return (
    <DropdownMenu.RadioItem value={value} disabled={disabled} className={classNames(menuRowClass, "data-[state=checked]:font-semibold")}>
      <span className="w-3 shrink-0 text-accent">
        <DropdownMenu.ItemIndicator>•</DropdownMenu.ItemIndicator>
      </span>
      {children}
    </DropdownMenu.RadioItem>
  );
}

/** The levels section: "Look at", every level or the top thoughts only. */
function LevelChoice({ shown, change }: { shown: ViewFilter; change: (edit: (f: ViewFilter) => ViewFilter) => void }) {
  return (
    <>
      <MenuTitle>{levelOptions.title}</MenuTitle>
      <DropdownMenu.RadioGroup value={levelOf(shown)} onValueChange={(v) => change((f) => withChoice(f, "levels", v))}>
        {levelOptions.options.map(([value, label]) => (
          <RadioRow key={value} value={value}>
            {label}
          </RadioRow>
        ))}
      </DropdownMenu.RadioGroup>
    </>
  );
}

interface KeyMenuProps {
  which: ChoiceKey;
  /** The filter in force: what the menu shows as chosen. */
  shown: ViewFilter;
  counts: BarCounts;
  /** Applies a change to the panel's view filter. */
  change: (edit: (f: ViewFilter) => ViewFilter) => void;
}

/** A choice key's menu: its options with their counts, the levels while they apply, and "Clear filter". */
function ChoiceItems({ which, shown, counts, change }: KeyMenuProps) {
  const { title, options } = choiceOptions[which];
  const chosen = shown[which] ?? "";
  const level = levelOf(shown);
  return (
    <>
      <MenuTitle>{title}</MenuTitle>
      <DropdownMenu.RadioGroup value={chosen} onValueChange={(v) => change((f) => withChoice(f, which, v))}>
        {options.map(([value, label]) => {
          const n = choiceCount(counts, level, which, value);
          return (
            <RadioRow key={value} value={value} disabled={n === 0 && value !== chosen}>
              {label}
              <Count n={n} />
            </RadioRow>
          );
        })}
      </DropdownMenu.RadioGroup>
      {hasLevelSensitive(shown) && (
        <>
          <Separator />
          <LevelChoice shown={shown} change={change} />
        </>
      )}
      <Separator />
      <DropdownMenu.Item className={menuRowClass} disabled={!chosen} onSelect={() => change((f) => withChoice(f, which, null))}>
        Clear filter
      </DropdownMenu.Item>
    </>
  );
}

function ButtonFace({ which, shown, counts }: { which: BarKey; shown: ViewFilter; counts: BarCounts }) {
  const Icon = kIcons[which];
  const b = buttonText(which, shown, counts);
  return (
    <>
      <Icon className="size-3.5 shrink-0" />
      <span>{b.text}</span>
      {b.count !== null && <span className="font-mono text-[11px] tabular-nums opacity-70">{b.count}</span>}
    </>
  );
}

const barButtonClass = (on: boolean) =>
  buttonClass(on ? "secondary" : "ghost", "sm", classNames("h-6 gap-1 px-2 text-[12px]", on && "text-foreground"));

export function StreamFilterBar({ filter, counts, onChange }: StreamFilterBarProps) {
  const bar = useRef<HTMLDivElement>(null);
  const measure = useRef<HTMLDivElement>(null);
  const shown = filterInForce(filter, counts);
  const keys = offeredKeys(shown, counts);
  const [fit, setFit] = useState(keys.length);
  const levelsShown = hasLevelSensitive(shown);
  const clearShown = Object.keys(shown).length > 0;
  const texts = counts ? keys.map((k) => buttonText(k, shown, counts)) : [];
  const textKey = texts.map((t) => `${t.text}|${t.count}`).join("\n") + `|${levelsShown}|${clearShown}|${levelOf(shown)}`;

  const change = (edit: (f: ViewFilter) => ViewFilter) => onChange(edit(filter));

  // Every button is measured in a hidden copy of the row; the width decides how many stay out.
  useLayoutEffect(() => {
    const el = bar.current;
    const copy = measure.current;
    if (!el || !copy) return;
    const run = () => {
      const n = measureFilterFit(el, copy, { levels: levelsShown, clear: clearShown });
      setFit((at) => (at === n ? at : n));
    };
    run();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(run);
    observer.observe(el);
    return () => observer.disconnect();
  }, [textKey, levelsShown, clearShown]);

  if (!counts || keys.length === 0) return null;
  const inRow = keys.slice(0, Math.min(fit, keys.length));
  const inMore = keys.slice(inRow.length);
  const setInMore = inMore.filter((k) => shown[k]).length;
  const levels = levelsButton(shown);
  const level = levelOf(shown);

  const keyButton = (which: BarKey) => {
    const on = !!shown[which];
    const b = buttonText(which, shown, counts);
    if (!isChoice(which))
      return (
        <button
          key={which}
          type="button"
          className={barButtonClass(on)}
          aria-pressed={on}
          title={b.tooltip}
          data-filter-key={which}
          onClick={() => change((f) => toggled(f, which))}
        >
          <ButtonFace which={which} shown={shown} counts={counts} />
        </button>
      );
    return (
      <DropdownMenu.Root key={which}>
        <DropdownMenu.Trigger asChild>
          <button type="button" className={barButtonClass(on)} title={b.tooltip} data-filter-key={which} data-on={on || undefined}>
            <ButtonFace which={which} shown={shown} counts={counts} />
          </button>
        </DropdownMenu.Trigger>
        <DropdownMenu.Portal>
          <DropdownMenu.Content align="start" sideOffset={4} collisionPadding={kCollision} className={menuContentClass} data-menu="">
            <ChoiceItems which={which} shown={shown} counts={counts} change={change} />
          </DropdownMenu.Content>
        </DropdownMenu.Portal>
      </DropdownMenu.Root>
    );
  };

  return (
    <div className="relative px-3 py-1" data-filter-bar="">
      <div ref={bar} className="flex min-w-0 items-center overflow-hidden" style={{ gap: kFilterGap }} data-filter-row="">
        {inRow.map(keyButton)}
        {inMore.length > 0 && (
          <DropdownMenu.Root>
            <DropdownMenu.Trigger asChild>
              <button type="button" className={barButtonClass(setInMore > 0)} title={moreTooltip(setInMore)} data-filter-more="">
                <DotsIcon className="size-3.5" />
                <span>More</span>
                {setInMore > 0 && <span className="font-mono text-[11px] tabular-nums">{setInMore}</span>}
              </button>
            </DropdownMenu.Trigger>
            <DropdownMenu.Portal>
              <DropdownMenu.Content align="start" sideOffset={4} collisionPadding={kCollision} className={menuContentClass} data-menu="">
                {inMore.map((which) =>
                  isChoice(which) ? (
                    <DropdownMenu.Sub key={which}>
                      <DropdownMenu.SubTrigger className={menuRowClass}>
                        <span className="flex-1">{choiceOptions[which].title}</span>
                        {shown[which] && <span className="text-[11px] text-muted-foreground">{buttonText(which, shown, counts).text}</span>}
                      </DropdownMenu.SubTrigger>
                      <DropdownMenu.Portal>
                        <DropdownMenu.SubContent collisionPadding={kCollision} className={menuContentClass} data-menu="">
                          <ChoiceItems which={which} shown={shown} counts={counts} change={change} />
                        </DropdownMenu.SubContent>
                      </DropdownMenu.Portal>
                    </DropdownMenu.Sub>
                  ) : (
                    <DropdownMenu.CheckboxItem
                      key={which}
                      className={classNames(menuRowClass, "data-[state=checked]:font-semibold")}
                      checked={!!shown[which]}
                      onCheckedChange={() => change((f) => toggled(f, which))}
                    >
                      {kToggleWords[which].label}
                      <Count n={toggleCount(counts, level, which)} />
                    </DropdownMenu.CheckboxItem>
                  ),
                )}
              </DropdownMenu.Content>
            </DropdownMenu.Portal>
          </DropdownMenu.Root>
        )}
        {levelsShown && (
          <DropdownMenu.Root>
            <DropdownMenu.Trigger asChild>
              <button type="button" className={barButtonClass(level === "top")} title={levels.tooltip} data-filter-levels="">
                <LayersIcon className="size-3.5" />
                <span>{levels.text}</span>
              </button>
            </DropdownMenu.Trigger>
            <DropdownMenu.Portal>
              <DropdownMenu.Content align="start" sideOffset={4} collisionPadding={kCollision} className={menuContentClass} data-menu="">
                <LevelChoice shown={shown} change={change} />
              </DropdownMenu.Content>
            </DropdownMenu.Portal>
          </DropdownMenu.Root>
        )}
        {clearShown && (
          <button
            type="button"
            className={buttonClass("ghost", "icon", "h-6 w-6")}
            title="Clear all filters"
            aria-label="Clear all filters"
            onClick={() => onChange({})}
          >
            <XIcon className="size-3.5" />
          </button>
        )}
      </div>
      {/* The same buttons, out of sight, so every one can be measured whether it is shown or not. */}
      <div
        ref={measure}
        aria-hidden
        data-filter-measure=""
        className="pointer-events-none invisible absolute left-0 top-0 flex items-center whitespace-nowrap"
        style={{ gap: kFilterGap }}
      >
        {keys.map((which) => (
          <span key={which} className={barButtonClass(!!shown[which])} data-measure-key={which}>
            <ButtonFace which={which} shown={shown} counts={counts} />
          </span>
        ))}
        <span className={barButtonClass(true)} data-measure-more="">
          <DotsIcon className="size-3.5" />
          <span>More</span>
          <span className="font-mono text-[11px]">{keys.length}</span>
        </span>
        <span className={barButtonClass(true)} data-measure-levels="">
          <LayersIcon className="size-3.5" />
          <span>{levels.text}</span>
        </span>
        <span className={buttonClass("ghost", "icon", "h-6 w-6")} data-measure-clear="">
          <XIcon className="size-3.5" />
        </span>
      </div>
    </div>
  );
}
