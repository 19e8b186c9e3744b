// The conversion's pages: the conversion dialog, and the draft review with its section card
// (the proposal panel uses the card too).
import type { LazyDialogs } from "../../frame/dialogs/lazyDialog";

export const conversionDialogs: LazyDialogs = {
  convert: () => import("./ConversionDialog").then((m) => m.ConversionDialog),
};

export { ConvertMenuItem } from "./ConvertMenuItem";
export { DraftSectionCard, type DraftSectionCardProps, type SectionArrangement, type SectionMove } from "./DraftSectionCard";
export { DraftReview, type DraftReviewProps } from "./DraftReview";
export { kDraftEditedEvent, sendDraftEdit, type ReplaceView } from "./draftCommands";
export { conversionStatusText as conversionStatusLabel } from "./conversionTexts";
export { shortTokens } from "./draftTexts";
export type { DraftEdit, DraftSection, GenerationView } from "./generationView";
export { lineDiff, type DiffLine } from "./lineDiff";
