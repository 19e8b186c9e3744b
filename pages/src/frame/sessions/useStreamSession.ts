// The primary context panel's hold on the live session.
import { useEffect } from "react";
import { useStore } from "zustand";
import { streamSessions, type StreamSession, type StreamSessions } from "./streamSessions";

/** The live session while it shows `contextId` in `panelId` with head and window loaded, else null. */
export function useStreamSession(
  contextId: string,
  panelId: string,
  sessions: StreamSessions = streamSessions,
): StreamSession | null {
  useEffect(() => sessions.attachStreamSession(contextId, panelId), [sessions, contextId, panelId]);
  const session = useStore(sessions.store, (s) => s.session);
  if (!session || session.id !== contextId || session.panel !== panelId) return null;
  return session.head && session.win ? session : null;
}
