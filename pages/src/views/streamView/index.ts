// A context's stream: the panel that shows it, its rows' parts other views draw too, the
// highlighter's toolbar, and the checkpoint dialog, which loads the first time it is asked for.
import type { LazyDialogs } from "../../frame/dialogs/lazyDialog";

export { AnswerComposer } from "./AnswerComposer";
export { HighlighterToolbar } from "./HighlighterToolbar";
export { MarkdownView } from "./MarkdownView";
export { preloadMarkdownOnFirstActivity } from "./markdownLoader";
export { ProgressStepToggle } from "./StepToggle";
export { StreamList } from "./StreamList";
export { StreamPanel, type StreamHeaderProps } from "./StreamPanel";
export { ThoughtText } from "./ThoughtText";

export const streamViewDialogs: LazyDialogs = {
  "view-checkpoint": () => import("./CheckpointView").then((m) => m.CheckpointView),
};
