// "New notebook" in the workspace's "Open a panel" menu: a blank notebook, its title ready to type.
import { addOpenPanelEntries } from "../dock/openPanelEntries";
import { createNotebook } from "./openNotebook";

addOpenPanelEntries([{ label: "New notebook", onSelect: () => void createNotebook(null) }]);
