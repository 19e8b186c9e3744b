// What the views give the frame, registered once at start: the panel types, the dialogs, the
// context header's slots, the "Open a panel" menu's entries and what runs with the dock.
import { registerLazyDialogs } from "../frame/dialogs/lazyDialog";
import { installWhileDockMounted } from "../frame/dock/dockInstalls";
import { registerPanelType } from "../frame/workspace/panelRegistry";
import { archiveDialogs } from "../views/archive";
import { installFileDropTarget, installScreenshotPaste } from "../views/attachments";
import { ContextAiLoader, ContextAiMenuItem, contextAiDialogs } from "../views/contextAi";
import { conversionDialogs, ConvertMenuItem } from "../views/conversion";
import { contextPanelDialogs, contextPanelType, registerHeaderIndicator, registerHeaderMenuItems } from "../views/contextPanel";
import { folderDialogs } from "../views/folderDialogs";
import { inboxDialogs } from "../views/inbox";
import { notebookPanelType } from "../views/notebookPanel";
import { addNewNotebookEntries, NewNotebookItems, notebookPickerDialogs } from "../views/notebookPickers";
import { BuildPromptMenuItem, promptBuilderDialogs } from "../views/promptBuilder";
import { proposalPanelType } from "../views/proposals";
import { readerDialogs } from "../views/reader";
import { registerReadFromFirstChapter, settingsDialogs } from "../views/settings";
import { streamViewDialogs } from "../views/streamView";
import { readFromFirstChapter } from "../views/tutorial";
import { HeaderNotebooks, HeaderProposals, provideHeaderAttachments } from "./headerParts";

registerPanelType(contextPanelType);
registerPanelType(notebookPanelType);
registerPanelType(proposalPanelType);

for (const dialogs of [
  settingsDialogs,
  contextPanelDialogs,
  contextAiDialogs,
  folderDialogs,
  notebookPickerDialogs,
  streamViewDialogs,
  readerDialogs,
  archiveDialogs,
  inboxDialogs,
  promptBuilderDialogs,
  conversionDialogs,
])
  registerLazyDialogs(dialogs);

provideHeaderAttachments();
registerHeaderMenuItems("ai", ConvertMenuItem);
registerHeaderMenuItems("ai", BuildPromptMenuItem);
registerHeaderMenuItems("ai", ContextAiMenuItem);
registerHeaderMenuItems("notebooks", NewNotebookItems);
registerHeaderIndicator(ContextAiLoader);
registerHeaderIndicator(HeaderNotebooks);
registerHeaderIndicator(HeaderProposals);
addNewNotebookEntries();
registerReadFromFirstChapter(readFromFirstChapter);

installWhileDockMounted(installFileDropTarget);
installWhileDockMounted(installScreenshotPaste);
