import { openBranches } from "../stream/openBranches";

/** Writes the open branches at once (the page is going away). */
export function flushOpenBranches(): void {
  openBranches.flush();
}
