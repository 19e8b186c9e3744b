// The records the proposal commands answer, as the pages read them.

/** One context a proposal draws on. */
export interface ProposalContext {
  context_id: string;
  /** "" when the context row is gone. */
  title: string;
  role: "origin" | "contributing" | string;
  /** "deleted", "archived", or null for a live context. */
  state: string | null;
}

/** One proposal in a list: the bell's notices and a context's proposals. */
export interface ProposalListItem {
  id: string;
  title: string;
  /** The proposing AI app's name. */
  client: string;
  status: string;
  unread: boolean;
  archived: boolean;
  origin_context_id: string;
  origin_context_title: string;
  contexts: ProposalContext[];
  sections: number;
  preview: string;
  updates: boolean;
  notebook_id: string | null;
  created_at: number;
}

export interface UnreadCount {
  context_id: string;
  unread: number;
}

/** What opening a proposal needs; the Knowledge view passes only the id and the origin. */
export type ProposalToOpen = Pick<ProposalListItem, "id" | "origin_context_id"> & {
  contexts?: readonly ProposalContext[];
};
