// How much of the window's right edge the tutorial's guide takes now: 0 when no guide is
// shown. The context list gives way to it.
import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";

export const guideWidthStore = createStore<{ px: number }>(() => ({ px: 0 }));

export function useGuideWidth(): number {
  return useStore(guideWidthStore, (s) => s.px);
}
