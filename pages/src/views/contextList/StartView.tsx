// What an empty primary context panel shows: a welcome with no contexts yet, else the latest to pick up.
import { CommandClient } from "../../frame/commands/commandClient";
import { Button, ShortcutKeys } from "../../frame/controls";
import { switchContext, withErrorToast } from "../../frame/app/actions";
import { relativeTime } from "../../frame/shared/format";
import { useDataStore } from "../../frame/store/dataStore";
import { defaultGlobalShortcuts } from "../../frame/ui/platform";
import { TutorialOffer } from "../tutorial";
import { isUnfinished } from "./treeModel";

const kPickUpCount = 4;

export function StartView() {
  const loaded = useDataStore((s) => s.loaded);
  const contexts = useDataStore((s) => s.contexts);
  if (!loaded) return null;
  if (contexts.length === 0) {
    const shortcuts = defaultGlobalShortcuts();
    return (
      <div className="mx-auto max-w-md space-y-4 py-12 text-center" data-start-view="welcome">
        <h2 className="text-[20px] font-semibold">Think freely.</h2>
        <p className="text-[13.5px] text-muted-foreground">
          A <em>context</em> is anything you’re thinking about or working on. Create one and write into it. When you switch to
          another, where you were is saved automatically.
        </p>
        <p className="text-[13px] text-muted-foreground">
          From any application, <ShortcutKeys global={shortcuts.capture} /> captures a thought into the context you’re in, and{" "}
          <ShortcutKeys global={shortcuts.switch} /> switches.
        </p>
        <Button variant="default" onClick={() => void withErrorToast(() => CommandClient.ui.showBar("new"))}>
          {" "}
          Start your first context
        </Button>
        <TutorialOffer />
      </div>
    );
  }
  const latest = contexts.filter(isUnfinished).slice(0, kPickUpCount);
  return (
    <div className="mx-auto w-full max-w-md space-y-3 py-12" data-start-view="pick-up">
      <h2 className="text-[17px] font-semibold">Pick up where you left off</h2>
      <div className="space-y-1">
        {latest.map((context) => (
          <button
            key={context.id}
            type="button"
            className="block w-full rounded-md px-3 py-2 text-left hover:bg-muted"
            onClick={() => void switchContext(context.id)}
          >
            <span className="block truncate text-[13.5px] font-medium">{String(context.title ?? "")}</span>
            <span className="block truncate text-[12px] text-muted-foreground">
              {context.last_checkpoint_note ? `“${String(context.last_checkpoint_note)}” · ` : ""}
              {relativeTime(context.last_active_at)}
            </span>
          </button>
        ))}
      </div>
      <p className="flex items-center gap-1.5 text-[12px] text-muted-foreground">
        <ShortcutKeys app="Ctrl+K" /> switch · <ShortcutKeys app="Ctrl+N" /> new context
      </p>
    </div>
  );
}
