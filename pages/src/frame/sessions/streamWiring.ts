// The few things the streams need from the rest of the page, installed once by their owners.
import { panelStreams, type ChangeSource } from "./panelStreams";
import { streamSessions } from "./streamSessions";

export interface StreamFeedHooks {
  /** The change feed's `handledSeq`, stamped on sessions going into the cache. */
  handledSeq: () => number;
  /** The feed's `onChanges`: panel streams follow the handled events through it. */
  onChanges: ChangeSource;
}

export function connectStreamsToFeed(feed: StreamFeedHooks): void {
  streamSessions.setHandledSeqGetter(feed.handledSeq);
  panelStreams.setChangeSource(feed.onChanges);
}

export interface StreamPageHooks {
  /** `switchContext` with no context: the open context is gone. */
  clearActiveContext: () => void;
  /** Closes the panels showing a context that is gone. */
  closePanelsOfSubject: (contextId: string) => void;
}

export function connectStreamsToPages(hooks: StreamPageHooks): void {
  streamSessions.setClearActiveContext(hooks.clearActiveContext);
  panelStreams.setClosePanelsOfSubject(hooks.closePanelsOfSubject);
}
