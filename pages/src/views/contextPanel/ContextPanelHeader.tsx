// The top of a context panel: where the context sits, its title, badges and buttons, the
// "Next" and "State" fields, the filter bar, the indicators, the card and the details.
import { memo, useMemo, type ReactNode } from "react";
import { FolderIcon } from "../../frame/shared/listIcons";
import { folderPath } from "../../frame/shared/folderRules";
import { switchContext } from "../../frame/app/actions";
import { finishLabel } from "../../frame/shared/vocabulary";
import type { ContextHead } from "../../frame/sessions/streamSessions";
import { classNames } from "../../frame/shared/classNames";
import { relativeTime } from "../../frame/shared/format";
import { useDataStore } from "../../frame/store/dataStore";
import type { ViewFilter } from "../../frame/stream/viewFilter";
import { useWorkspaceStore } from "../../frame/workspace/workspaceStore";
import { ConnectionsList } from "./ConnectionsList";
import { ContextMenu } from "./ContextMenu";
import { useHeaderSlots } from "./headerSlots";
import { NextAndStateFields } from "./NextAndStateFields";
import { detailReferences, panelHead, type PanelHead } from "./panelHead";
import { ReaderToggle } from "./ReaderToggle";
import { TitleInput } from "./TitleInput";
import { WhereYouLeftOffCard } from "./WhereYouLeftOffCard";

export interface ContextPanelHeaderProps {
  head: ContextHead;
  panelId: string;
  /** The panel's view filter, for the indicators that filter by what they show. */
  filter: ViewFilter;
  onFilter(filter: ViewFilter): void;
  /** The stream's filter toggle, drawn in the top row when the stream has filters to offer. */
  filterToggle?: ReactNode;
  /** The stream's filter bar, drawn below the fields while the toggle has it open. */
  filterBar?: ReactNode;
  /** Given when the card is to be shown: hides it. */
  resume?: () => void;
}

const IdentityRow = memo(function IdentityRow({ folderId, parent }: { folderId: string | null; parent: PanelHead["parent"] }) {
  const path = useDataStore((s) => (folderId ? folderPath(s.folders, folderId) : ""));
  if (path === "" && !parent) return null;
  return (
    <span className="flex min-w-0 shrink items-center gap-1 text-[12.5px] text-muted-foreground" data-identity="">
      {path !== "" && (
        <span className="flex min-w-0 items-center gap-1" title={`Folder: ${path}`} aria-label={`Folder: ${path}`}>
          <FolderIcon size={13} />
          <span className="truncate @max-[30rem]:hidden">{path}</span>
        </span>
      )}
      {path !== "" && parent && <span aria-hidden="true">·</span>}
      {parent && (
        <button
          type="button"
          title={`Part of ${parent.title}`}
          className="max-w-40 truncate rounded px-0.5 hover:bg-muted hover:text-foreground"
          onClick={() => void switchContext(parent.id)}
        >
          {parent.title}
        </button>
      )}
      <span aria-hidden="true">/</span>
    </span>
  );
});

export function ContextPanelHeader({ head: rawHead, panelId, filter, onFilter, filterToggle, filterBar, resume }: ContextPanelHeaderProps) {
  const head = useMemo(() => panelHead(rawHead), [rawHead]);
  const { context } = head;
  const slots = useHeaderSlots();
  const details = useWorkspaceStore((s) => s.ws.instances[panelId]?.state.details === true);
  const reader = useWorkspaceStore((s) => s.ws.instances[panelId]?.state.reader === true);
  const alone = useWorkspaceStore((s) => Object.keys(s.ws.instances).length === 1);
  const finish = finishLabel(context.finished);
  const FilesAndLinks = slots.filesAndLinks;
  return (
    <header
      className={classNames("@container mx-auto w-full max-w-[760px] shrink-0 px-3 pb-2", alone ? "pt-[30px]" : "pt-1.5")}
      data-context-header={context.id}
    >
      <div className="flex min-w-0 items-center gap-1.5">
        <IdentityRow folderId={context.folder_id ?? null} parent={head.parent} />
        <TitleInput contextId={context.id} stored={context.title} />
        {finish && (
          <span className="inline-flex shrink-0 items-center gap-1 rounded-full bg-muted px-2 py-0.5 text-[11.5px] text-muted-foreground" data-finish-badge="">
            <span className={classNames("h-1.5 w-1.5 rounded-full", finish.dot)} aria-hidden="true" />
            {finish.label}
          </span>
        )}
        {filterToggle}
        <ReaderToggle panelId={panelId} on={reader} />
        <ContextMenu head={head} panelId={panelId} details={details} />
      </div>
      <NextAndStateFields contextId={context.id} next={context.next_action ?? ""} state={context.current_state ?? ""} all={details} />
      {filterBar}
      <div className="mt-1 flex flex-wrap items-center gap-2 empty:hidden" data-header-indicators="">
        {slots.indicators.map((Indicator, i) => (
          <Indicator key={i} head={head} panelId={panelId} filter={filter} onFilter={onFilter} />
        ))}
      </div>
      {resume && <WhereYouLeftOffCard head={head} onDismiss={resume} />}
      {details && (
        <div className="mt-2 space-y-2" data-details="">
          <ConnectionsList contextId={context.id} children={head.children} links={head.links} />
          {FilesAndLinks && <FilesAndLinks contextId={context.id} references={detailReferences(head.references)} />}
          <p className="text-[12px] text-muted-foreground">Last worked on {relativeTime(context.last_active_at ?? 0)}</p>
        </div>
      )}
    </header>
  );
}
