// The composer a context panel writes new thoughts in.
export { ThoughtComposer } from "./ThoughtComposer";
