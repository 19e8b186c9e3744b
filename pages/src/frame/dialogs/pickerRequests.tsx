// The three requests drawn as a context picker: filing an Inbox task, moving a thought, opening beside.
import { CommandClient } from "../commands/commandClient";
import { errorText, toast, type Toaster } from "../ui/toast";
import { ContextPickerDialog } from "./ContextPickerDialog";
import type { DialogFields } from "./dialogRequest";

/** The commands the pickers call. */
export interface PickerCommands {
  capture: {
    file(captureId: string, contextId: string): Promise<unknown>;
    startContext(captureId: string, title?: string | null): Promise<unknown>;
  };
  entry: { move(id: string, toContextId: string): Promise<unknown> };
}

export interface PickerDeps {
  commands: PickerCommands;
  toaster: Toaster;
}

const kDefaultDeps: PickerDeps = { commands: CommandClient, toaster: toast };

/** Runs a picker's action; a failure becomes an error toast, and the caller closes the dialog either way. */
async function reported(toaster: Toaster, action: () => Promise<string>): Promise<void> {
  try {
    toaster.info(await action());
  } catch (failure) {
    toaster.error(errorText(failure));
  }
}

export function fileCaptureActions({ capture }: DialogFields<"file-capture">, { commands, toaster }: PickerDeps = kDefaultDeps) {
  const record = capture.capture;
  return {
    title: "File into a context",
    preview: record.text || "Voice note",
    hintId: record.during_context_id ?? null,
    onPick: (contextId: string, title: string) =>
      reported(toaster, async () => {
        await commands.capture.file(record.id, contextId);
        return `Filed into “${title}”`;
      }),
    onNew: (title: string) =>
      reported(toaster, async () => {
        const made = (await commands.capture.startContext(record.id, title || null)) as { title?: unknown } | null;
        return `Started “${String(made?.title ?? "")}”`;
      }),
  };
}

export function moveNoteActions(
  { entryId, label, fromContextId }: DialogFields<"move-note">,
  { commands, toaster }: PickerDeps = kDefaultDeps,
) {
  return {
    title: "Move this thought to another context",
    preview: label,
    excludeId: fromContextId,
    onPick: (contextId: string, title: string) =>
      reported(toaster, async () => {
        await commands.entry.move(entryId, contextId);
        return `Moved to “${title}”, with everything below it, at the bottom. It stays here crossed out; restore it from its menu.`;
      }),
  };
}

export function FileCaptureDialog(fields: DialogFields<"file-capture">) {
  return <ContextPickerDialog {...fileCaptureActions(fields)} />;
}

export function MoveNoteDialog(fields: DialogFields<"move-note">) {
  return <ContextPickerDialog {...moveNoteActions(fields)} />;
}

export const kOpenBesideTitle = "Open a context beside this one";
export const kOpenBesidePreview =
  "Shown in a panel of its own beside the one you work in, also when it is open already. You can write there too; the context you work in does not change.";

/** The "open-beside" picker over the workspace's way of opening a context in a panel of its own. */
export function openBesideDialog(openContextBeside: (contextId: string) => unknown) {
  return function OpenBesideDialog() {
    return (
      <ContextPickerDialog
        title={kOpenBesideTitle}
        preview={kOpenBesidePreview}
        onPick={(contextId) => openContextBeside(contextId)}
      />
    );
  };
}
