// In-page events that views send for others to follow (the tutorial's guide among them).

/** A context was dropped on a dock zone and opened there. */
export const kContextDroppedEvent = "mor:context-dropped";
/** A Knowledge search returned at least one hit. */
export const kKnowledgeSearchedEvent = "mor:knowledge-searched";
/** The user opened a Knowledge result's source context. */
export const kKnowledgeSourceEvent = "mor:knowledge-source";
/** A draft section was edited. */
export const kDraftEditedEvent = "mor:draft-edited";
