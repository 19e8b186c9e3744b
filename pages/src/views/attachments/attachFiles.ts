// Files from disk into a context: the chosen or dropped paths become attachments.
import { chooseFiles } from "../../frame/bridge/fileShell";
import { CommandClient } from "../../frame/commands/commandClient";
import { runGuarded } from "../../frame/ui/runGuarded";
import { toast } from "../../frame/ui/toast";

export const attachedText = (count: number) =>
  `Attached ${count} file${count === 1 ? "" : "s"}. Copied into your vault.`;

/** Attaches the paths to the context; a failure is told in an error toast. */
export async function attachFiles(contextId: string, paths: readonly string[]): Promise<void> {
  if (paths.length === 0) return;
  const done = await runGuarded(() => CommandClient.ref.addAttachments(contextId, [...paths]));
  if (!done) return;
  toast.info(attachedText(Array.isArray(done.value) ? done.value.length : paths.length));
}

/** What opens the system's file dialog and attaches the files chosen there; cancelling does nothing. */
export function filePicker(contextId: string): () => Promise<void> {
  return async () => {
    const chosen = await runGuarded(chooseFiles);
    if (chosen?.value) await attachFiles(contextId, chosen.value);
  };
}
