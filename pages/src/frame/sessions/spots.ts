// Where the user was reading, per context and per panel.
import type { StreamSpot } from "../stream/types";
import { LruCache } from "./lruCache";

const contextSpots = new LruCache<string, StreamSpot>(200);
const panelSpots = new LruCache<string, StreamSpot>(400);

const panelKey = (contextId: string, panelId: string) => panelId + "|" + contextId;

export function rememberSpot(contextId: string, spot: StreamSpot, panelId?: string): void {
  contextSpots.set(contextId, spot);
  if (panelId !== undefined) panelSpots.set(panelKey(contextId, panelId), spot);
}

export function panelSpot(contextId: string, panelId: string): StreamSpot | undefined {
  return panelSpots.peek(panelKey(contextId, panelId));
}

export function spotFor(contextId: string, panelId?: string): StreamSpot | undefined {
  return (panelId !== undefined ? panelSpot(contextId, panelId) : undefined) ?? contextSpots.peek(contextId);
}

export function forgetSpots(contextId: string): void {
  contextSpots.delete(contextId);
  const tail = "|" + contextId;
  for (const key of panelSpots.keys()) if (key.endsWith(tail)) panelSpots.delete(key);
}

export function clearSpots(): void {
  contextSpots.clear();
  panelSpots.clear();
}
