// The draft decisions the review sends; each reply is the conversion as it now stands.
import { CommandClient } from "../../frame/commands/commandClient";
import { kDraftEditedEvent } from "../../frame/ui/pageEvents";
import { errorText, toast } from "../../frame/ui/toast";
import type { DraftEdit, GenerationView } from "./generationView";

// Dispatched on the window after every section edit that the program took.
export { kDraftEditedEvent };

export type ReplaceView = (view: GenerationView) => void;

export async function sendDraftEdit(edit: DraftEdit, replace: ReplaceView): Promise<boolean> {
  try {
    replace((await CommandClient.conversion.editSection(edit)) as GenerationView);
    window.dispatchEvent(new CustomEvent(kDraftEditedEvent, { detail: { id: edit.proposal_id } }));
    return true;
  } catch (error) {
    toast.error(errorText(error));
    return false;
  }
}
