// The context panel's dialogs register themselves with the dialog host; each one's code loads
// the first time it is asked for.
import { registerLazyDialog } from "../../frame/dialogs/lazyDialog";

registerLazyDialog("finish", () => import("./FinishContextDialog").then((m) => m.FinishContextDialog));
registerLazyDialog("delete-context", () => import("./DeleteContextDialog").then((m) => m.DeleteContextDialog));
registerLazyDialog("history", () => import("./EditHistoryDialog").then((m) => m.EditHistoryDialog));
