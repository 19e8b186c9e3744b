// Deleting an empty folder, or archiving one with everything in it.
import { useMemo } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { Button, DialogBody, DialogFrame } from "../../frame/controls";
import type { DialogFields } from "../../frame/dialogs/dialogRequest";
import { leaveArchivedContext, withErrorToast } from "../../frame/app/actions";
import { folderPath } from "../../frame/shared/folderRules";
import { buildFolderTree, countContexts, countSubfolders, findFolderNode } from "../../frame/shared/folderTree";
import { useDataStore } from "../../frame/store/dataStore";
import { flushAll } from "../../frame/store/flushRegistry";
import { toast } from "../../frame/ui/toast";
import { uiStore } from "../../frame/ui/uiStore";
import { ClosingFooter, closeDialog } from "../../frame/controls/closingFooter";
import { archiveFolderReach, archivedFolderNotice, folderHoldings } from "./folderDialogTexts";


/** The folder's node as the data store has it now, with its counts; nothing once it is gone. */
function useFolderNode(folderId: string) {
  const folders = useDataStore((s) => s.folders);
  const contexts = useDataStore((s) => s.contexts);
  return useMemo(() => {
    const node = findFolderNode(buildFolderTree(folders, contexts).roots, folderId);
    if (!node) return null;
    return { node, contexts: countContexts(node), subfolders: countSubfolders(node), path: folderPath(folders, folderId) };
  }, [folders, contexts, folderId]);
}

export function DeleteFolderDialog({ folderId }: DialogFields<"delete-folder">) {
  const found = useFolderNode(folderId);
  if (!found) return null;
  const { node, contexts, subfolders, path } = found;
  const name = node.folder.name;
  const empty = contexts + subfolders === 0;
  const remove = async () => {
    const done = await withErrorToast(() => CommandClient.folder.remove(folderId));
    if (done === undefined) return;
    toast.info(`Deleted the empty folder “${name}”.`);
    closeDialog();
  };
  return (
    <DialogFrame
      open
      onOpenChange={(open) => !open && closeDialog()}
      title={empty ? "Delete this folder?" : "This folder is not empty"}
      description={path}
    >
      <DialogBody>
        {empty ? (
          <p className="text-[13px]">It is empty, so deleting it removes only the folder. Nothing else is affected.</p>
        ) : (
          <p className="text-[13px]">
            It holds {folderHoldings(contexts, subfolders)}. Deleting a folder never deletes what is inside it. Move those
            out first, or <strong>archive the folder</strong> to put it away with everything in it.
          </p>
        )}
      </DialogBody>
      <ClosingFooter>
        {empty ? (
          <Button className="bg-danger text-white hover:bg-danger/90" onClick={() => void remove()}>
            Delete folder
          </Button>
        ) : (
          <Button variant="default" onClick={() => uiStore.getState().openDialog({ type: "archive-folder", folderId })}>
            Archive folder instead…
          </Button>
        )}
      </ClosingFooter>
    </DialogFrame>
  );
}

export function ArchiveFolderDialog({ folderId }: DialogFields<"archive-folder">) {
  const found = useFolderNode(folderId);
  if (!found) return null;
  const { node, contexts, subfolders, path } = found;
  const name = node.folder.name;
  const archive = async () => {
    await flushAll();
    const reply = await withErrorToast(() => CommandClient.folder.archive(folderId) as Promise<{ contexts?: number }>);
    if (reply === undefined) return;
    await leaveArchivedContext();
    toast.info(archivedFolderNotice(name, Number(reply?.contexts ?? 0)));
    closeDialog();
  };
  return (
    <DialogFrame open onOpenChange={(open) => !open && closeDialog()} title="Archive this folder?" description={path}>
      <DialogBody>
        <p className="text-[13px]">
          {archiveFolderReach(contexts, subfolders)} will leave your Working list and move to the <strong>Archive</strong>, in
          the same folders. Nothing is deleted or changed: restore it from the Archive to bring it all back where it was.
        </p>
      </DialogBody>
      <ClosingFooter>
        <Button variant="default" onClick={() => void archive()}>
          Archive
        </Button>
      </ClosingFooter>
    </DialogFrame>
  );
}
