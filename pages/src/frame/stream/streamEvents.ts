// In-page events addressed to a panel's stream.

/** Detail {contextId, panel}: that panel's stream of that context jumps to its newest thought. */
export const kScrollLatestEvent = "mor:scroll-latest";
