// The bar under a context's stream while its thoughts are being picked for a prompt.
import { Button } from "../../frame/controls";
import { promptSelection, usePromptSelection } from "./pagePromptSelection";

export const kNotShownTitle =
  "Left out of this view by a filter, inside a closed branch, or in a part of the stream that is not loaded. Still selected.";

export function PromptBar({ visible }: { visible: readonly string[] }) {
  const selected = usePromptSelection((s) => s.selected);
  const generating = usePromptSelection((s) => s.generating);
  const n = selected.size;
  const visibleSelected = visible.filter((id) => selected.has(id)).length;
  const hidden = n - visibleSelected;
  return (
    <div role="toolbar" aria-label="Build prompt" className="flex flex-wrap items-center gap-2 border-t border-border bg-surface px-3 py-1.5 text-[12.5px]" data-prompt-bar="">
      <span className="mr-auto" data-prompt-count="">
        {n} selected
        {hidden > 0 && (
          <span className="ml-1 text-muted-foreground" title={kNotShownTitle}>
            · {hidden} not shown
          </span>
        )}
      </span>
      <Button size="sm" variant="ghost" disabled={visibleSelected === visible.length} onClick={() => promptSelection.selectVisible(visible)}>
        Select all visible
      </Button>
      <Button size="sm" variant="ghost" disabled={n === 0} onClick={promptSelection.clearPromptSelection}>
        Clear
      </Button>
      <Button size="sm" variant="ghost" onClick={promptSelection.endPromptSelection}>
        Cancel
      </Button>
      <Button size="sm" variant="default" disabled={n === 0} aria-busy={generating} onClick={() => void promptSelection.generatePrompt()}>
        Generate prompt
      </Button>
    </div>
  );
}
