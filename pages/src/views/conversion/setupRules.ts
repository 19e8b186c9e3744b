// The rules the conversion setup decides by: which connections are ready, whether a context
// allows one, and which to choose first.
import type { AiSetting, ConnectionView } from "../contextAi";
import type { ContextAnswer, ContextQuestion } from "./previewTypes";

export const isConnectionReady = (c: ConnectionView) =>
  !c.problem && c.model !== "" && (c.key !== null || c.kind === "lm_studio" || c.kind === "openai_compatible");

export const allowsConnection = (setting: AiSetting, c: ConnectionView) =>
  setting.enabled && setting.destinations.some((d) => d.connection_id === c.id && d.endpoint === c.endpoint);

/** The remembered connection while it is ready, else the first ready one. */
export function firstConnection(connections: readonly ConnectionView[], remembered: string | null): string {
  const ready = connections.filter(isConnectionReady);
  return (ready.find((c) => c.id === remembered) ?? ready[0])?.id ?? "";
}

/** The answer a question shows: the one chosen here, else the one it came with. */
export const shownAnswer = (q: ContextQuestion, answers: Readonly<Record<string, ContextAnswer>>) =>
  answers[q.context_id] ?? q.answer ?? null;
