// One-shot requests to a notebook's panel: put the caret in the note editor, or in the title.
// The first panel of that notebook that honours a request takes it out.

const editorRequests = new Set<string>();
const titleRequests = new Set<string>();

export const editorFocus = {
  ask: (notebookId: string) => void editorRequests.add(notebookId),
  has: (notebookId: string) => editorRequests.has(notebookId),
  take: (notebookId: string) => editorRequests.delete(notebookId),
};

export const titleFocus = {
  ask: (notebookId: string) => void titleRequests.add(notebookId),
  has: (notebookId: string) => titleRequests.has(notebookId),
  take: (notebookId: string) => titleRequests.delete(notebookId),
};
