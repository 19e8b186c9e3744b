// What was deleted lately, each with its way back.
import { Button } from "../../frame/controls/Button";
import { relativeTime } from "../../frame/shared/format";
import { SettingsSection } from "./SettingsSection";
import { entityTypeLabel } from "../../frame/shared/vocabulary";
import type { TrashItem } from "./settingsTypes";

export interface RecentlyDeletedSectionProps {
  items: TrashItem[] | null;
  onRestore(item: TrashItem): void;
}

export function RecentlyDeletedSection({ items, onRestore }: RecentlyDeletedSectionProps) {
  return (
    <SettingsSection title="Recently deleted" data-section="recently-deleted">
      {items && items.length === 0 && <p className="text-[12px] text-muted-foreground">Nothing deleted.</p>}
      {items && items.length > 0 && (
        <ul className="max-h-56 divide-y divide-border overflow-y-auto rounded-md border border-border">
          {items.map((item) => (
            <li key={`${item.entity_type}:${item.id}`} className="flex items-center gap-2 px-2.5 py-1.5 text-[12.5px]">
              <span className="shrink-0 text-muted-foreground">{entityTypeLabel(item.entity_type)}</span>
              <span className="min-w-0 flex-1 truncate text-foreground" title={item.label}>
                {item.label}
              </span>
              <span className="shrink-0 text-[11.5px] text-muted-foreground">{relativeTime(item.deleted_at)}</span>
              <Button size="sm" variant="ghost" onClick={() => onRestore(item)}>
                Restore
              </Button>
            </li>
          ))}
        </ul>
      )}
    </SettingsSection>
  );
}
