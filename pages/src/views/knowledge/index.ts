// The Knowledge view.
export { KnowledgeView } from "./KnowledgeView";
