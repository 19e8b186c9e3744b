// The thought record as the rows read it: the stream's shape plus the words of the thought.
import type { Entry } from "./types";
import type { PageHighlight } from "./highlightSegments";

export interface ThoughtEntry extends Entry {
  body: string;
  rationale?: string | null;
  highlights: PageHighlight[] & Entry["highlights"];
}

export const asThought = (e: Entry) => e as ThoughtEntry;
