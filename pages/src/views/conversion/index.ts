// The conversion's pages: the draft review with its section card (the proposal panel uses the card too).
export { DraftSectionCard, type DraftSectionCardProps, type SectionArrangement, type SectionMove } from "./DraftSectionCard";
export { DraftReview, type DraftReviewProps } from "./DraftReview";
export { kDraftEditedEvent, sendDraftEdit, type ReplaceView } from "./draftCommands";
export { shortTokens } from "./draftTexts";
export type { DraftEdit, DraftSection, GenerationView } from "./generationView";
export { lineDiff, type DiffLine } from "./lineDiff";
