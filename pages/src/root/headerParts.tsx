// What other views put into the context header's slots: the attachments' files-and-links
// list and "Attach files…" item, and the context's notebooks and proposals in the row of indicators.
import { FilesAndLinksList, filePicker } from "../views/attachments";
import { provideAttachFiles, provideFilesAndLinksList, type FilesAndLinksProps, type IndicatorProps } from "../views/contextPanel";
import { ContextNotebooks } from "../views/notebookPickers";
import { ContextProposals } from "../views/proposals";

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

export function HeaderNotebooks({ head, filter, onFilter }: IndicatorProps) {
  return <ContextNotebooks contextId={head.context.id} filter={filter} setFilter={onFilter} linkedThoughts={head.explorations ?? 0} />;
}

export function HeaderProposals({ head }: IndicatorProps) {
  return <ContextProposals contextId={head.context.id} />;
}
