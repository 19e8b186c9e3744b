// The main page's one change feed, bound to the program and to this page's stores and streams.
import { CommandClient } from "../commands/commandClient";
import { applyStreamRefresh, streamRefreshContext } from "../sessions/applyStreamRefresh";
import { streamSessions } from "../sessions/streamSessions";
import { connectStreamsToFeed } from "../sessions/streamWiring";
import { dataStore } from "../store/dataStore";
import { errorText, toast } from "../ui/toast";
import { createSync } from "./sync";

export const pageSync = createSync({
  seq: () => CommandClient.changes.seq(),
  since: (after) => CommandClient.changes.since(after),
  data: dataStore,
  streams: {
    refreshContext: streamRefreshContext,
    apply: applyStreamRefresh,
    clearCache: () => streamSessions.clearCache(),
  },
  toast,
  errorText,
});

export const { feed: changeFeed, applyRefreshPlan, handleChanges, onChanges, startSync } = pageSync;

connectStreamsToFeed({ handledSeq: () => changeFeed.handledSeq, onChanges });
