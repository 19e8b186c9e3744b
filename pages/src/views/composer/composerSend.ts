// What the composer holds again after a thought it sent could not be added.
import type { MarkedText } from "../../frame/ui/marks";

/** The sent text comes first, then what was typed meanwhile; the sent mark wins over a newer one. */
export function restoreAfterFailure(sent: MarkedText, meanwhile: MarkedText): MarkedText {
  return {
    text: meanwhile.text ? `${sent.text}\n${meanwhile.text}` : sent.text,
    mark: sent.mark ?? meanwhile.mark,
  };
}
