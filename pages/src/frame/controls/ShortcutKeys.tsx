// A keyboard shortcut drawn as a row of key caps.
import type { HTMLAttributes } from "react";
import { classNames } from "../shared/classNames";
import { acceleratorCaps, keyCaps } from "../ui/platform";

export interface KeyBoxProps extends HTMLAttributes<HTMLElement> {
  children: string;
}

export function KeyBox({ className, children, ...rest }: KeyBoxProps) {
  return (
    <kbd
      className={classNames(
        "inline-flex h-5 min-w-[1.35rem] items-center justify-center rounded border border-border bg-muted px-1",
        "font-mono text-[10.5px] leading-none text-muted-foreground",
        className,
      )}
      {...rest}
    >
      {children}
    </kbd>
  );
}

export type ShortcutKeysProps =
  | { app: string; global?: undefined; className?: string; mac?: boolean }
  | { global: string; app?: undefined; className?: string; mac?: boolean };

/** The caps of an in-app shortcut ("Ctrl+K") or of a global accelerator, in the platform's glyphs. */
export function shortcutCaps(props: ShortcutKeysProps): string[] {
  if (props.app !== undefined) return props.mac === undefined ? keyCaps(props.app) : keyCaps(props.app, props.mac);
  return props.mac === undefined ? acceleratorCaps(props.global) : acceleratorCaps(props.global, props.mac);
}

export function ShortcutKeys(props: ShortcutKeysProps) {
  return (
    <span className={classNames("inline-flex items-center gap-0.5", props.className)}>
      {shortcutCaps(props).map((cap, i) => (
        <KeyBox key={i}>{cap}</KeyBox>
      ))}
    </span>
  );
}
