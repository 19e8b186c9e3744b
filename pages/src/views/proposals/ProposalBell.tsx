// The rail's bell: how many proposals are new, and a menu that opens them.
import { forwardRef, useEffect, useMemo, type ComponentPropsWithoutRef } from "react";
import { Menu, MenuItem, MenuLabel } from "../../frame/controls";
import { useDataStore } from "../../frame/store/dataStore";
import { useProposalNotices, createRefreshSchedule } from "./noticesStore";
import { openProposal, refreshPageNotices } from "./pageProposals";
import { BellIcon } from "./proposalIcons";
import { bellLabel, bellTooltip, countBadge, kBellEntries, kNoNotices, moreNoticesLine, noticeLine } from "./proposalLists";
import type { ProposalListItem } from "./proposalTypes";

const BellButton = forwardRef<HTMLButtonElement, ComponentPropsWithoutRef<"button"> & { count: number }>(
  function BellButton({ count, ...rest }, ref) {
    return (
      <button
        ref={ref}
        type="button"
        data-proposal-bell=""
        aria-label={bellLabel(count)}
        title={bellTooltip(count)}
        className="relative flex h-9 w-9 items-center justify-center rounded-lg text-muted-foreground hover:bg-muted hover:text-foreground"
        {...rest}
      >
        <BellIcon size={18} />
        {count > 0 && (
          <span
            data-proposal-badge=""
            className="absolute -right-1 top-0 min-w-4 rounded-full bg-accent px-1 text-center text-[9.5px] font-semibold leading-4 text-accent-foreground"
          >
            {countBadge(count)}
          </span>
        )}
      </button>
    );
  },
);

function NoticeEntry({ item }: { item: ProposalListItem }) {
  return (
    <MenuItem className="h-auto items-start py-1.5" onSelect={() => openProposal(item)}>
      <span className="flex min-w-0 flex-col" data-proposal-notice={item.id}>
        <span className="truncate font-medium">{item.title}</span>
        <span className="whitespace-normal text-[11.5px] text-muted-foreground">{noticeLine(item)}</span>
        {item.preview !== "" && (
          <span className="line-clamp-2 whitespace-normal text-[11.5px] text-muted-foreground" data-proposal-preview="">
            {item.preview}
          </span>
        )}
      </span>
    </MenuItem>
  );
}

/** Refreshes the notices a while after mounting and after each change of the Knowledge stamp. */
function useNoticeRefresh(): void {
  const stamp = useDataStore((s) => s.stamps.knowledge);
  const schedule = useMemo(() => createRefreshSchedule(() => void refreshPageNotices()), []);
  useEffect(() => {
    schedule.schedule();
  }, [schedule, stamp]);
  useEffect(() => () => schedule.cancel(), [schedule]);
}

export function ProposalBell() {
  useNoticeRefresh();
  const notices = useProposalNotices((s) => s.notices);
  const more = moreNoticesLine(notices.length);
  return (
    <Menu
      align="start"
      aria-label="New proposals from AI apps"
      className="w-96"
      trigger={<BellButton count={notices.length} />}
    >
      {notices.length === 0 ? (
        <p className="max-w-72 px-2 py-1.5 text-[12.5px] text-muted-foreground">{kNoNotices}</p>
      ) : (
        notices.slice(0, kBellEntries).map((item) => <NoticeEntry key={item.id} item={item} />)
      )}
      {more && (
        <MenuLabel className="text-[11.5px] font-normal normal-case text-muted-foreground">
          <span data-proposal-more="">{more}</span>
        </MenuLabel>
      )}
    </Menu>
  );
}
