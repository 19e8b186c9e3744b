// A search field above a short list of choices, worked by keys or the pointer: the body of
// the notebook pickers.
import { useEffect, useId, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { DialogBody, DialogFooter, DialogFrame } from "../../frame/controls/DialogFrame";
import { Input } from "../../frame/controls/Input";
import { stepSelection } from "../../frame/dialogs/contextPicker";
import { classNames } from "../../frame/shared/classNames";

export interface ChooserOption {
  key: string;
  icon: ReactNode;
  label: string;
  secondary: string;
  /** Shown muted; it cannot be chosen. */
  done: boolean;
  onChoose(): void;
}

export interface ChooserListProps {
  query: string;
  onQuery(query: string): void;
  placeholder: string;
  options: readonly ChooserOption[];
  emptyText?: string | null;
}

/** Chooses the option unless it is done or missing; whether anything was chosen. */
export function chooseOption(option: ChooserOption | undefined): boolean {
  if (!option || option.done) return false;
  option.onChoose();
  return true;
}

export function ChooserList({ query, onQuery, placeholder, options, emptyText }: ChooserListProps) {
  const [active, setActive] = useState(0);
  const list = useRef<HTMLDivElement>(null);
  const listId = useId();
  const at = Math.min(active, Math.max(0, options.length - 1));

  useEffect(() => {
    list.current?.querySelector<HTMLElement>(`[data-option-index="${at}"]`)?.scrollIntoView?.({ block: "nearest" });
  }, [at]);

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      setActive(stepSelection(at, event.key === "ArrowDown" ? 1 : -1, options.length));
    } else if (event.key === "Enter") {
      if (event.nativeEvent.isComposing || event.keyCode === 229) return;
      event.preventDefault();
      chooseOption(options[at]);
    }
  };

  return (
    <div className="flex flex-col gap-2">
      <Input
        data-autofocus=""
        autoFocus
        value={query}
        placeholder={placeholder}
        aria-label={placeholder}
        role="combobox"
        aria-expanded
        aria-controls={listId}
        aria-activedescendant={options.length ? `${listId}-${at}` : undefined}
        onChange={(event) => {
          setActive(0);
          onQuery(event.currentTarget.value);
        }}
        onKeyDown={onKeyDown}
      />
      <div ref={list} id={listId} role="listbox" aria-label={placeholder} className="max-h-[40vh] overflow-y-auto">
        {options.map((option, i) => (
          <div
            key={option.key}
            id={`${listId}-${i}`}
            role="option"
            data-option-index={i}
            aria-selected={i === at}
            aria-disabled={option.done || undefined}
            onMouseMove={() => i !== at && setActive(i)}
            onClick={() => chooseOption(option)}
            className={classNames(
              "flex cursor-default items-center gap-2 rounded-md px-2 py-1.5 text-[13px]",
              i === at && "bg-muted",
              option.done && "text-muted-foreground opacity-70",
            )}
          >
            <span className="flex w-4 shrink-0 justify-center" aria-hidden="true">
              {option.icon}
            </span>
            <span className="min-w-0 flex-1 truncate">{option.label}</span>
            {option.secondary && (
              <span className="shrink-0 text-[11.5px] text-muted-foreground">{option.secondary}</span>
            )}
          </div>
        ))}
        {emptyText && <p className="px-2 py-3 text-[13px] text-muted-foreground">{emptyText}</p>}
      </div>
    </div>
  );
}

export interface ChooserDialogProps extends ChooserListProps {
  title: string;
  description?: string;
  onClose(): void;
  footer?: ReactNode;
}

/** A chooser in the frame of a dialog. */
export function ChooserDialog({ title, description, onClose, footer, ...list }: ChooserDialogProps) {
  return (
    <DialogFrame
      open
      onOpenChange={(open) => !open && onClose()}
      title={title}
      description={description}
      className="max-w-[32rem]"
    >
      <DialogBody>
        <ChooserList {...list} />
      </DialogBody>
      {footer && <DialogFooter>{footer}</DialogFooter>}
    </DialogFrame>
  );
}
