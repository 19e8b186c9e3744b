// The line under the search box: where the search model and the index stand, with the button
// that adds the model or rebuilds the index.
import { CommandClient } from "../../frame/commands/commandClient";
import { Button } from "../../frame/controls/Button";
import { errorText, toast } from "../../frame/ui/toast";
import { kNoticeButtonText, kRebuildTooltip, knowledgeNotice, type KnowledgeState, type NoticeButton } from "./knowledgeRules";

const kCommands: Record<NoticeButton, () => Promise<unknown>> = {
  download: () => CommandClient.knowledge.downloadModel(),
  retry: () => CommandClient.knowledge.downloadModel(),
  rebuild: () => CommandClient.knowledge.rebuild(),
};

export function KnowledgeNotice({ state, reload }: { state: KnowledgeState | null; reload: () => Promise<void> }) {
  if (!state) return null;
  const line = knowledgeNotice(state);
  const run = async (button: NoticeButton) => {
    try {
      await kCommands[button]();
    } catch (failure) {
      toast.error(errorText(failure));
    }
    await reload();
  };
  return (
    <div className="flex flex-col gap-1">
      <p
        className="flex flex-wrap items-center gap-2 text-[12.5px] text-muted-foreground"
        data-knowledge-notice={line.kind}
        title={line.tooltip ?? undefined}
      >
        <span>{line.text}</span>
        {line.button && (
          <Button
            size="sm"
            variant={line.button === "rebuild" ? "ghost" : "secondary"}
            className={line.button === "rebuild" ? "underline underline-offset-2" : undefined}
            title={line.button === "rebuild" ? kRebuildTooltip : undefined}
            onClick={() => void run(line.button!)}
          >
            {kNoticeButtonText[line.button]}
          </Button>
        )}
      </p>
      {line.detail && (
        <p className="text-[12.5px] text-danger" data-knowledge-notice-detail="">
          {line.detail}
        </p>
      )}
    </div>
  );
}
