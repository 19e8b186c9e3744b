// Shapes the stream code reads; callers may pass richer objects.

export interface Highlight {
  id: string;
  start: number;
  end: number;
  color: string;
  resolved: boolean;
}

export interface NotebookRef {
  id: string;
  notes: unknown;
  title: string;
}

export interface Entry {
  id: string;
  context_id: string;
  parent_id: string | null;
  created_at: number;
  updated_at: number;
  rev: number;
  kind: string;
  state: string;
  in_progress: boolean;
  considered: boolean;
  moved_to: string | null;
  moved_at: number | null;
  highlights: Highlight[];
  explorations: NotebookRef[];
}

export interface LinkView {
  link: {
    id: string;
    relation: string;
    from_type: string;
    from_id: string;
    to_type: string;
    to_id: string;
    note: string | null;
  };
  from: { label: string };
  to: { label: string };
}

export interface StreamWindow {
  entries: Entry[];
  links: LinkView[];
  older: boolean;
  newer: boolean;
  flat: boolean;
}

export interface StreamSpot {
  key: string;
  cursor: string;
  offset: number;
  atEnd: boolean;
}

export interface StreamPageReply {
  entries: Entry[];
  links: LinkView[];
  older: boolean;
  newer: boolean;
}

export interface EntryThreadsReply {
  threads: { root_id: string; entries: Entry[] }[];
  links: LinkView[];
}
