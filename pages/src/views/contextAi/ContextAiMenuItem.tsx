// The context header's AI item, labelled by the context's switch, and the header part that
// loads the switch whenever the header shows another context.
import { useEffect } from "react";
import { MenuItem } from "../../frame/controls";
import { uiStore } from "../../frame/ui/uiStore";
import { loadContextAiSetting, useAiSettings } from "./aiSettingsStore";
import { contextAiMenuLabel } from "./contextAiTexts";

interface HeaderContext {
  head: { context: { id: string; title: string } };
}

export function ContextAiMenuItem({ head }: HeaderContext) {
  const { id, title } = head.context;
  const enabled = useAiSettings((s) => s.contexts[id]?.enabled ?? false);
  return (
    <MenuItem onSelect={() => uiStore.getState().openDialog({ type: "context-ai", contextId: id, title })}>
      {contextAiMenuLabel(enabled)}
    </MenuItem>
  );
}

/** Draws nothing; keeps the store's setting of the shown context current. */
export function ContextAiLoader({ head }: HeaderContext) {
  const id = head.context.id;
  useEffect(() => {
    void loadContextAiSetting(id);
  }, [id]);
  return null;
}
