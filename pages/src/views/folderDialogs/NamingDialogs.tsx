// The dialogs that name something: a folder (new, subfolder, rename) and a new context in a folder.
import { useState, type KeyboardEvent, type ReactNode } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { Button, DialogBody, DialogFrame, FieldLabel, Input } from "../../frame/controls";
import type { DialogFields } from "../../frame/dialogs/dialogRequest";
import { switchContext } from "../../frame/app/actions";
import { folderAncestry, folderPath } from "../../frame/shared/folderRules";
import { dataStore, useDataStore, type Folder } from "../../frame/store/dataStore";
import { errorText, toast } from "../../frame/ui/toast";
import { uiStore } from "../../frame/ui/uiStore";
import { ClosingFooter, closeDialog } from "../../frame/controls/closingFooter";
import { folderNameTitle } from "./folderDialogTexts";


/** A text field's value, its inline error and the busy flag that blocks a second submission. */
function useNaming(initial: string, run: (value: string) => Promise<void>) {
  const [value, setValue] = useState(initial);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const trimmed = value.trim();
  const canSubmit = trimmed !== "" && !busy;
  const submit = async () => {
    if (!canSubmit) return;
    setBusy(true);
    setError(null);
    try {
      await run(trimmed);
    } catch (failure) {
      setError(errorText(failure));
      setBusy(false);
    }
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== "Enter" || event.nativeEvent.isComposing) return;
    event.preventDefault();
    void submit();
  };
  return { value, setValue, error, canSubmit, submit, onKeyDown };
}

interface NamingFrameProps {
  title: string;
  description?: string;
  label: string;
  fieldName: string;
  placeholder: string;
  action: string;
  naming: ReturnType<typeof useNaming>;
  maxLength?: number;
  note?: ReactNode;
}

function NamingFrame({ title, description, label, fieldName, placeholder, action, naming, maxLength, note }: NamingFrameProps) {
  return (
    <DialogFrame open onOpenChange={(open) => !open && closeDialog()} title={title} description={description}>
      <DialogBody>
        <FieldLabel htmlFor="mor-naming-field">{label}</FieldLabel>
        <Input
          id="mor-naming-field"
          data-autofocus=""
          aria-label={fieldName}
          placeholder={placeholder}
          maxLength={maxLength}
          value={naming.value}
          onChange={(event) => naming.setValue(event.target.value)}
          onKeyDown={naming.onKeyDown}
          onFocus={(event) => event.currentTarget.select()}
        />
        {naming.error && (
          <p role="alert" className="mt-2 text-[12.5px] text-danger">
            {naming.error}
          </p>
        )}
        {note && <p className="mt-3 text-[12px] text-muted-foreground">{note}</p>}
      </DialogBody>
      <ClosingFooter>
        <Button variant="default" disabled={!naming.canSubmit} onClick={() => void naming.submit()}>
          {action}
        </Button>
      </ClosingFooter>
    </DialogFrame>
  );
}

export function FolderNameDialog(request: DialogFields<"folder-name">) {
  const folders = useDataStore((s) => s.folders);
  const parentId = request.mode === "create" ? request.parentId : null;
  const naming = useNaming(request.mode === "rename" ? request.name : "", async (name) => {
    if (request.mode === "rename") {
      await CommandClient.folder.rename(request.folderId, name);
      toast.info("Renamed.");
    } else {
      const made = (await CommandClient.folder.create(parentId ? { name, parent_id: parentId } : { name })) as Folder;
      const above = parentId ? folderAncestry(dataStore.getState().folders, parentId) : [];
      uiStore.getState().openFolder([...above, made.id]);
      toast.info(`Created “${made.name}”.`);
    }
    closeDialog();
  });
  return (
    <NamingFrame
      title={folderNameTitle(request.mode, parentId !== null)}
      description={parentId ? `Inside ${folderPath(folders, parentId)}` : undefined}
      label="Name"
      fieldName="Folder name"
      placeholder="Learning, Personal, Marketing ideas…"
      action={request.mode === "rename" ? "Rename" : "Create"}
      maxLength={100}
      naming={naming}
      note="Folders only group contexts so they are easier to find. Your notes stay in their contexts."
    />
  );
}

export function NewContextInFolderDialog({ folderId, folderName }: DialogFields<"new-context-in-folder">) {
  const folders = useDataStore((s) => s.folders);
  const naming = useNaming("", async (title) => {
    const made = (await CommandClient.context.create({ title, folder_id: folderId })) as { id: string };
    uiStore.getState().openFolder(folderAncestry(dataStore.getState().folders, folderId));
    closeDialog();
    await switchContext(made.id);
  });
  return (
    <NamingFrame
      title="New context"
      description={`In ${folderPath(folders, folderId) || folderName}`}
      label="Title"
      fieldName="Context title"
      placeholder="What are you thinking about?"
      action="Create"
      naming={naming}
    />
  );
}
