// The open-branches list belongs to the thread view, which this page does not draw yet:
// until it does there is no list whose pending write could be flushed.
export function flushOpenBranches(): void {}
