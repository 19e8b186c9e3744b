// The header's "More" menu: the context's actions, with the items other parts register in their places.
import { memo } from "react";
import { Button, Menu, MenuItem, MenuSeparator } from "../../frame/controls";
import { DotsIcon } from "../../frame/shared/listIcons";
import { archiveContext } from "../../frame/app/actions";
import { useWrap, wrapStore } from "../settings";
import { uiStore } from "../../frame/ui/uiStore";
import { patchPanelState } from "../../frame/workspace/workspaceController";
import { detailsCount, type PanelHead } from "./panelHead";
import { useHeaderSlots } from "./headerSlots";

export interface ContextMenuProps {
  head: PanelHead;
  panelId: string;
  details: boolean;
}

export const ContextMenu = memo(function ContextMenu({ head, panelId, details }: ContextMenuProps) {
  const slots = useHeaderSlots();
  const wrap = useWrap();
  const { id, title } = head.context;
  const finished = typeof head.context.finished === "string";
  const count = detailsCount(head);
  const open = uiStore.getState().openDialog;
  const { attach } = slots;
  return (
    <Menu
      aria-label="Context actions"
      trigger={
        <Button variant="ghost" size="icon" title="More" aria-label="Context actions">
          <DotsIcon size={15} />
        </Button>
      }
    >
      {slots.menu.ai.map((Items, i) => (
        <Items key={i} head={head} panelId={panelId} />
      ))}
      {slots.menu.ai.length > 0 && <MenuSeparator />}
      {slots.menu.notebooks.map((Items, i) => (
        <Items key={i} head={head} panelId={panelId} />
      ))}
      {attach && <MenuItem onSelect={() => attach(id)}>Attach files…</MenuItem>}
      <MenuItem tag={count > 0 ? count : undefined} onSelect={() => patchPanelState(panelId, { details: !details })}>
        {details ? "Hide details" : "Show details"}
      </MenuItem>
      <MenuItem onSelect={() => open({ type: "history", contextId: id })}>Edit history</MenuItem>
      <MenuItem onSelect={() => open({ type: "link", subject: { type: "context", id, label: title } })}>Connect to…</MenuItem>
      <MenuItem onSelect={() => wrapStore.getState().setWrap(!wrap)}>{wrap ? "Do not wrap long lines" : "Wrap long lines"}</MenuItem>
      <MenuItem onSelect={() => open({ type: "move-to-folder", subject: { kind: "context", id, label: title } })}>
        Move to folder…
      </MenuItem>
      <MenuSeparator />
      {finished ? (
        <MenuItem onSelect={() => open({ type: "finish", contextId: id, how: "reopen" })}>Reopen…</MenuItem>
      ) : (
        <>
          <MenuItem onSelect={() => open({ type: "finish", contextId: id, how: "completed" })}>Complete…</MenuItem>
          <MenuItem onSelect={() => open({ type: "finish", contextId: id, how: "abandoned" })}>Abandon…</MenuItem>
        </>
      )}
      <MenuItem onSelect={() => void archiveContext(id, title)}>Archive</MenuItem>
      <MenuItem danger onSelect={() => open({ type: "delete-context", contextId: id, title })}>
        Delete context…
      </MenuItem>
    </Menu>
  );
});
