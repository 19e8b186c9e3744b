// The select button a thought or answer row shows, in place of its actions, while its context's
// thoughts are being picked for a prompt.
import { memo } from "react";
import { Button } from "../../frame/controls";
import { promptSelection, usePromptSelection } from "./pagePromptSelection";

export const PromptSelectToggle = memo(function PromptSelectToggle({ id }: { id: string }) {
  const selected = usePromptSelection((s) => s.selected.has(id));
  return (
    <Button
      size="sm"
      variant={selected ? "default" : "ghost"}
      role="checkbox"
      aria-checked={selected}
      aria-label="Include in prompt"
      title={selected ? "Leave out of the prompt" : "Include in the prompt"}
      data-prompt-toggle={id}
      onClick={() => promptSelection.togglePromptSelection(id)}
    >
      <span aria-hidden="true">{selected ? "☑" : "☐"}</span>
      <span className="ml-1">{selected ? "Selected" : "Select"}</span>
    </Button>
  );
});

/** Whether rows of this context show the select button instead of their actions. */
export const useSelectingIn = (contextId: string) => usePromptSelection((s) => s.contextId === contextId);
