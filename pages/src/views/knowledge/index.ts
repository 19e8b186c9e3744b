// The Knowledge view.
export { KnowledgeView } from "./KnowledgeView";
export { kKnowledgeSearchedEvent, kKnowledgeSourceEvent } from "./useKnowledgeData";
