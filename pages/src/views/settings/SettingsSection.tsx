// One titled part of the Settings dialog.
import { useId, type ReactNode } from "react";
import { classNames } from "../../frame/shared/classNames";

export interface SettingsSectionProps {
  title: string;
  children: ReactNode;
  className?: string;
  "data-section"?: string;
  /** Marks of the section's own, for its tests. */
  [mark: `data-${string}`]: string | undefined;
}

export function SettingsSection({ title, children, className, ...marks }: SettingsSectionProps) {
  const id = useId();
  return (
    <section
      aria-labelledby={id}
      {...marks}
      className={classNames("border-t border-border py-4 first:border-t-0 first:pt-0", className)}
    >
      <h3 id={id} className="label mb-3">
        {title}
      </h3>
      {children}
    </section>
  );
}

/** The line a section shows when its setting did not reach the page storage. */
export function NotSavedLine() {
  return (
    <p role="status" className="mt-2 text-[12px] text-warn">
      This could not be saved on this device. It holds until the app is closed.
    </p>
  );
}
