// The context's web links, files and texts as a row of chips: a click opens one, the
// hover button removes it without asking. The change feed redraws the row afterwards.
import { CommandClient } from "../../frame/commands/commandClient";
import { FileTextIcon, GlobeIcon, PaperclipIcon, StickyNoteIcon, XIcon, type LineIcon } from "../../frame/shared/icons";
import { runGuarded } from "../../frame/ui/runGuarded";

export const kFilesAndLinksLabel = "Files & links";
export const kRemoveRef = "Remove";

export interface ListedRef {
  id: string;
  kind: string;
  title: string;
  locator: string;
}

const kKindIcons: Record<string, LineIcon> = {
  url: GlobeIcon,
  file: FileTextIcon,
  attachment: PaperclipIcon,
  text: StickyNoteIcon,
};

function openRef(ref: ListedRef): void {
  if (ref.kind === "url") void runGuarded(() => CommandClient.ref.openExternal(ref.locator));
  else if (ref.kind === "file" || ref.kind === "attachment") void runGuarded(() => CommandClient.ref.open(ref.id));
}

function RefChip({ item }: { item: ListedRef }) {
  const Icon = kKindIcons[item.kind] ?? FileTextIcon;
  return (
    <span
      className="group inline-flex max-w-[16rem] items-center gap-1 rounded-md bg-muted px-1.5 py-0.5 text-[12px]"
      data-ref-chip={item.id}
    >
      <Icon size={11} />
      <button
        type="button"
        className="min-w-0 truncate text-left hover:underline disabled:no-underline disabled:opacity-100"
        title={item.locator}
        disabled={item.kind === "text"}
        onClick={() => openRef(item)}
      >
        {item.title || item.locator}
      </button>
      <button
        type="button"
        className="hidden shrink-0 rounded text-muted-foreground hover:text-foreground group-hover:inline-flex"
        title={kRemoveRef}
        aria-label={kRemoveRef}
        onClick={() => void runGuarded(() => CommandClient.ref.remove(item.id))}
      >
        <XIcon size={11} />
      </button>
    </span>
  );
}

export function FilesAndLinksList({ refs }: { refs: readonly ListedRef[] }) {
  if (refs.length === 0) return null;
  return (
    <div className="mt-3 flex flex-wrap items-center gap-1.5" data-files-and-links="">
      <span className="text-[12px] text-muted-foreground">{kFilesAndLinksLabel}</span>
      {refs.map((item) => (
        <RefChip key={item.id} item={item} />
      ))}
    </div>
  );
}
