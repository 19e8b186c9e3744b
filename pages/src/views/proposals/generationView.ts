// The proposal panel reads the conversion commands' view of a draft; a reply that is not one is refused.
import type { GenerationView } from "../conversion";

export type { DraftSection, GenerationView } from "../conversion";

export function isGenerationView(value: unknown): value is GenerationView {
  return typeof value === "object" && value !== null && Array.isArray((value as GenerationView).sections);
}
