// Files and screenshots attached to contexts: the file picker, dropping files on the window,
// pasting screenshots, and the context header's files-and-links list.
export { filePicker } from "./attachFiles";
export { attachScreenshots } from "./attachScreenshots";
export { installFileDropTarget, isPanelDropTarget, useDropTarget } from "./fileDropTarget";
export { FilesAndLinksList } from "./FilesAndLinksList";
export { installScreenshotPaste } from "./screenshotPaste";
