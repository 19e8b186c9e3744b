// The commands a thought row sends, each through the error wrapper: a failure is a toast.
import { CommandClient } from "../../frame/commands/commandClient";
import { runGuarded } from "../../frame/ui/runGuarded";
import { toast } from "../../frame/ui/toast";
import { advanceStep, type Step } from "./thoughtSteps";

const guarded = <T,>(call: () => Promise<T>) => runGuarded(call);

export const thoughtActions = {
  advance: (id: string, step: Step) =>
    guarded(() =>
      advanceStep(
        {
          setInProgress: (i, v) => CommandClient.entry.setInProgress(i, v),
          setState: (i, s) => CommandClient.entry.setState(i, s),
        },
        id,
        step,
      ),
    ),
  setConsidered: (id: string, considered: boolean) => guarded(() => CommandClient.entry.setConsidered(id, considered)),
  setKind: (id: string, kind: string) => guarded(() => CommandClient.entry.update(id, { kind })),
  answer: (questionId: string, body: string) => guarded(() => CommandClient.entry.answer(questionId, body)),
  addBelow: (contextId: string, parentId: string, kind: string, body: string) =>
    guarded(() => CommandClient.entry.add({ context_id: contextId, kind, body, parent_id: parentId })),
  remove: (id: string) => guarded(() => CommandClient.entry.remove(id)),
  restoreMoved: async (id: string) => {
    const done = await guarded(() => CommandClient.entry.restoreMoved(id));
    if (done) toast.info("Restored here, with everything that was moved with it. The copy in the other context is unchanged.");
  },
  removeHighlights: (ids: string[]) => guarded(() => CommandClient.highlight.remove(ids)),
};
