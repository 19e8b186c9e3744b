// Moving a context or a folder by choosing its new place from the whole tree.
import { useMemo } from "react";
import { DialogBody, DialogFrame } from "../../frame/controls";
import type { DialogFields } from "../../frame/dialogs/dialogRequest";
import { moveToFolder } from "../../frame/app/actions";
import { checkDrop } from "../../frame/shared/folderRules";
import { buildFolderTree, visibleFolderRows } from "../../frame/shared/folderTree";
import { classNames } from "../../frame/shared/classNames";
import { useDataStore } from "../../frame/store/dataStore";
import { ClosingFooter, closeDialog } from "../../frame/controls/closingFooter";
import { placeIndent } from "./folderDialogTexts";


interface Place {
  id: string | null;
  label: string;
  depth: number | null;
}

export function MoveToFolderDialog({ subject }: DialogFields<"move-to-folder">) {
  const folders = useDataStore((s) => s.folders);
  const contexts = useDataStore((s) => s.contexts);
  const places = useMemo<Place[]>(
    () => [
      { id: null, label: "Top level", depth: null },
      ...visibleFolderRows(buildFolderTree(folders, []).roots, () => true).map((node) => ({
        id: node.folder.id,
        label: node.folder.name,
        depth: node.depth,
      })),
    ],
    [folders],
  );
  const choose = async (target: string | null) => {
    if (await moveToFolder(subject, target)) closeDialog();
  };
  return (
    <DialogFrame
      open
      onOpenChange={(open) => !open && closeDialog()}
      title={subject.kind === "folder" ? "Move folder" : "Move to folder"}
      description={subject.label}
    >
      <DialogBody className="px-3">
        <div role="list" aria-label="Places to move to" className="max-h-[44vh] overflow-y-auto">
          {places.map((place) => {
            const verdict = checkDrop(subject, place.id, folders, contexts);
            const reason = verdict.ok ? undefined : verdict.reason;
            return (
              <div role="listitem" key={place.id ?? ""}>
                <button
                  type="button"
                  disabled={!verdict.ok}
                  title={reason}
                  data-place={place.id ?? "top"}
                  className={classNames(
                    "flex w-full items-center gap-2 rounded-md py-1.5 pr-3 text-left text-[13px] hover:bg-muted",
                    !verdict.ok && "cursor-default opacity-45 hover:bg-transparent",
                  )}
                  style={{ paddingLeft: placeIndent(place.depth) }}
                  onClick={() => void choose(place.id)}
                >
                  <span className="min-w-0 flex-1 truncate">{place.label}</span>
                  {reason === "It is already here" && (
                    <span className="text-[10px] uppercase tracking-wider text-muted-foreground">current</span>
                  )}
                </button>
              </div>
            );
          })}
        </div>
        {folders.length === 0 && (
          <p className="px-3 pt-3 text-[12.5px] text-muted-foreground">
            No folders yet. Create one with the folder button above the list.
          </p>
        )}
      </DialogBody>
      <ClosingFooter>
      </ClosingFooter>
    </DialogFrame>
  );
}
