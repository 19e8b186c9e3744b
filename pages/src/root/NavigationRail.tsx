// The column on the window's left: the product mark, the four views and the app-wide buttons.
import type { ComponentType } from "react";
import { CommandClient } from "../frame/commands/commandClient";
import { classNames } from "../frame/shared/classNames";
import { useDataStore } from "../frame/store/dataStore";
import { acceleratorLabel, defaultGlobalShortcuts, keyLabel } from "../frame/ui/platform";
import { uiStore, useUiStore, type View } from "../frame/ui/uiStore";
import { useWorkspaceStore } from "../frame/workspace/workspaceStore";
import { setView, toggleContextList, withErrorToast } from "../frame/app/actions";
import { ProposalBell } from "../views/proposals";
import { BrandMark } from "./BrandMark";
import { inboxBadge } from "./inboxBadge";
import {
  ArchiveBoxIcon,
  BookIcon,
  InboxIcon,
  LayersIcon,
  PlusIcon,
  SettingsIcon,
  SidebarIcon,
  SwitchIcon,
  type LineIconProps,
} from "../frame/shared/lineIcons";

interface ViewButton {
  view: View;
  label: string;
  shortcut: string;
  icon: ComponentType<LineIconProps>;
}

export const viewButtons: readonly ViewButton[] = [
  { view: "working", label: "Working", shortcut: "Ctrl+1", icon: LayersIcon },
  { view: "inbox", label: "Inbox", shortcut: "Ctrl+2", icon: InboxIcon },
  { view: "knowledge", label: "Knowledge", shortcut: "Ctrl+3", icon: BookIcon },
  { view: "archive", label: "Archive", shortcut: "Ctrl+4", icon: ArchiveBoxIcon },
];

const withShortcut = (label: string, combo: string) => `${label}  (${keyLabel(combo)})`;

const railButton =
  "flex h-9 w-9 items-center justify-center rounded-lg text-muted-foreground hover:bg-muted hover:text-foreground";

export function NavigationRail() {
  const view = useUiStore((s) => s.view);
  const inboxCount = useDataStore((s) => s.inboxCount);
  const sidebarVisible = useWorkspaceStore((s) => s.ws.sidebar.visible);
  const listShown = sidebarVisible && view === "working";
  const brandLabel = `Moraine: ${listShown ? "hide" : "show"} the context list`;
  const listLabel = listShown ? "Hide the context list" : "Show the context list";
  const captureTitle = `Capture  (${acceleratorLabel(defaultGlobalShortcuts().capture)} from anywhere)`;

  return (
    <nav aria-label="Primary" className="flex h-full w-[76px] shrink-0 flex-col items-center border-r border-border pb-3 pt-8">
      <button
        type="button"
        data-sidebar-mark=""
        aria-pressed={listShown}
        aria-label={brandLabel}
        title={withShortcut(brandLabel, "Ctrl+B")}
        onClick={toggleContextList}
        className="mb-4 flex h-11 w-11 items-center justify-center rounded-xl hover:bg-muted"
      >
        <BrandMark size={28} />
      </button>

      <div className="flex flex-col items-center gap-1">
        {viewButtons.map(({ view: target, label, shortcut, icon: Icon }) => {
          const active = view === target;
          const badge = target === "inbox" ? inboxBadge(inboxCount) : null;
          return (
            <button
              key={target}
              type="button"
              data-view-button={target}
              aria-current={active ? "page" : undefined}
              title={withShortcut(label, shortcut)}
              onClick={() => setView(target)}
              className={classNames(
                "relative flex w-[68px] flex-col items-center gap-1 rounded-lg py-2",
                active ? "text-accent" : "text-muted-foreground hover:bg-muted hover:text-foreground",
              )}
            >
              {active && <span aria-hidden="true" className="absolute left-0 top-1/2 h-5 w-[3px] -translate-y-1/2 rounded-full bg-accent" />}
              <Icon size={19} strokeWidth={active ? 2.3 : 1.7} />
              <span className="text-[10.5px] font-medium leading-none">{label}</span>
              {badge !== null && (
                <span
                  data-inbox-badge=""
                  className="absolute right-2 top-1 min-w-4 rounded-full bg-accent px-1 text-center text-[9.5px] font-semibold leading-4 text-accent-foreground"
                >
                  {badge}
                </span>
              )}
            </button>
          );
        })}
      </div>

      <div className="mt-auto flex flex-col items-center gap-1.5">
        <button
          type="button"
          aria-label="Capture"
          title={captureTitle}
          onClick={() => void withErrorToast(() => CommandClient.ui.showBar("capture"))}
          className="mb-1 flex h-9 w-9 items-center justify-center rounded-full border-2 border-accent text-accent hover:bg-accent-soft"
        >
          <PlusIcon size={18} />
        </button>
        <ProposalBell />
        <button
          type="button"
          data-sidebar-toggle=""
          aria-pressed={listShown}
          aria-label={listLabel}
          title={withShortcut(listLabel, "Ctrl+B")}
          onClick={toggleContextList}
          className={classNames(railButton, listShown && "text-foreground")}
        >
          <SidebarIcon size={18} />
        </button>
        <button
          type="button"
          aria-label="Switch context"
          title={withShortcut("Switch context", "Ctrl+K")}
          onClick={() => void withErrorToast(() => CommandClient.ui.showBar("switch"))}
          className={railButton}
        >
          <SwitchIcon size={18} />
        </button>
        <button
          type="button"
          aria-label="Settings"
          title={withShortcut("Settings", "Ctrl+,")}
          onClick={() => uiStore.getState().openDialog({ type: "settings" })}
          className={railButton}
        >
          <SettingsIcon size={18} />
        </button>
      </div>
    </nav>
  );
}
