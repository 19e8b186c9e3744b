// The context header's files-and-links list and its "Attach files…" item come from here;
// importing this module fills both slots.
import { provideAttachFiles, provideFilesAndLinksList, type FilesAndLinksProps } from "../contextPanel/headerSlots";
import { filePicker } from "./attachFiles";
import { FilesAndLinksList } from "./FilesAndLinksList";

function HeaderFilesAndLinks({ references }: FilesAndLinksProps) {
  const refs = references.map((r) => ({ id: r.id, kind: r.kind, title: r.title ?? "", locator: r.locator ?? "" }));
  return <FilesAndLinksList refs={refs} />;
}

export function provideHeaderAttachments(): () => void {
  const undoList = provideFilesAndLinksList(HeaderFilesAndLinks);
  const undoAttach = provideAttachFiles((contextId) => void filePicker(contextId)());
  return () => {
    undoList();
    undoAttach();
  };
}

provideHeaderAttachments();
