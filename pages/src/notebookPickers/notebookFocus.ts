// One-shot requests the notebook panel reads when it shows a notebook: put the caret in the
// first note (a notebook just made from a thought), or select the title (one just made blank).
// The first panel of that notebook that honours a request takes it.

function oneShotSet() {
  const ids = new Set<string>();
  return {
    add: (id: string) => void ids.add(id),
    has: (id: string) => ids.has(id),
    /** Whether the request was there; it is gone afterwards. */
    take: (id: string) => ids.delete(id),
  };
}

export const notebookFocusRequests = {
  editor: oneShotSet(),
  title: oneShotSet(),
};
