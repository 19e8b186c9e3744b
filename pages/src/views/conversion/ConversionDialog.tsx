// The one dialog through which a context becomes a notebook draft, or a notebook is brought up
// to date from its contexts, followed to its end. Closing it never stops a conversion: the next
// opening for the same context or notebook finds it where it stands.
import { useCallback, useEffect, useState } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { DialogBody, DialogFrame } from "../../frame/controls";
import type { DialogFields } from "../../frame/dialogs/dialogRequest";
import { errorText, toast } from "../../frame/ui/toast";
import { uiStore } from "../../frame/ui/uiStore";
import { ConversionSetup } from "./ConversionSetup";
import { ConversionStateView } from "./ConversionStateView";
import { dialogDescription, dialogTitle, findOpenConversion } from "./conversionTexts";
import type { GenerationView } from "./generationView";
import type { ConversionRow } from "./previewTypes";

export function ConversionDialog({ contextId = null, conversionId = null, notebookId = null }: DialogFields<"convert">) {
  const [id, setId] = useState<string | null>(conversionId);
  const [view, setView] = useState<GenerationView | null>(null);
  const [loaded, setLoaded] = useState(conversionId !== null);

  useEffect(() => {
    if (conversionId !== null) return;
    let live = true;
    CommandClient.conversion
      .list(false)
      .then(
        (rows) => live && setId(findOpenConversion(rows as ConversionRow[], contextId, notebookId)),
        () => {},
      )
      .finally(() => live && setLoaded(true));
    return () => {
      live = false;
    };
  }, [conversionId, contextId, notebookId]);

  useEffect(() => {
    setView((held) => (held !== null && held.id === id ? held : null));
    if (id === null) return;
    let live = true;
    CommandClient.conversion.get(id).then(
      (reply) => live && setView(reply as GenerationView),
      (error: unknown) => toast.error(errorText(error)),
    );
    return () => {
      live = false;
    };
  }, [id]);

  const toSetup = useCallback(() => setId(null), []);
  const started = useCallback((started: GenerationView) => {
    setId(started.id);
    setView(started);
  }, []);
  const shown = view !== null && view.id === id ? view : null;

  return (
    <DialogFrame
      open
      onOpenChange={(open) => {
        if (!open) uiStore.getState().closeDialog();
      }}
      keepOnOutsideClick
      title={dialogTitle(shown, notebookId)}
      description={dialogDescription(shown, notebookId)}
      className={shown?.status === "review" ? "max-w-[52rem]" : "max-w-[38rem]"}
    >
      <DialogBody>
        {!loaded ? null : shown ? (
          <ConversionStateView view={shown} onView={setView} onSetup={toSetup} />
        ) : id === null ? (
          <ConversionSetup contextId={contextId} notebookId={notebookId} onStarted={started} />
        ) : null}
      </DialogBody>
    </DialogFrame>
  );
}
