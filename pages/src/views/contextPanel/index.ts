// The context panel: its panel type, the slots of its header that other views fill, and its
// dialogs, each of which loads the first time it is asked for.
import type { LazyDialogs } from "../../frame/dialogs/lazyDialog";

export { contextPanelType } from "./contextPanelType";
export {
  provideAttachFiles,
  provideFilesAndLinksList,
  registerHeaderIndicator,
  registerHeaderMenuItems,
  type FilesAndLinksProps,
  type IndicatorProps,
} from "./headerSlots";

export const contextPanelDialogs: LazyDialogs = {
  finish: () => import("./FinishContextDialog").then((m) => m.FinishContextDialog),
  "delete-context": () => import("./DeleteContextDialog").then((m) => m.DeleteContextDialog),
  history: () => import("./EditHistoryDialog").then((m) => m.EditHistoryDialog),
};
