// The context panel's dialogs register themselves with the dialog host.
import { registerDialog } from "../dialogs/dialogRegistry";
import { DeleteContextDialog } from "./DeleteContextDialog";
import { EditHistoryDialog } from "./EditHistoryDialog";
import { FinishContextDialog } from "./FinishContextDialog";

registerDialog("finish", FinishContextDialog);
registerDialog("delete-context", DeleteContextDialog);
registerDialog("history", EditHistoryDialog);
