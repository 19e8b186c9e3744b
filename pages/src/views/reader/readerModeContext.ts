// Whether the rows are drawn in Reader mode, where Escape asks once before text is given up.
import { createContext, useContext, useState } from "react";

export const ReaderModeContext = createContext(false);

export const kUnsentTextNotice = "You have text here. Esc again gives it up · Enter saves it.";
export const kUnsavedEditNotice = "You have unsaved changes. Esc again gives them up · Enter saves them.";

/**
 * Escape in a box: `escape()` answers true when the box should close now. In Reader mode a
 * box that would lose something (`dirty`) shows its notice first and closes on the second press.
 */
export function useEscapeTwice(dirty: boolean) {
  const reader = useContext(ReaderModeContext);
  const [warned, setWarned] = useState(false);
  const warning = warned && reader && dirty;
  return {
    warning,
    escape(): boolean {
      if (!reader || !dirty || warned) return true;
      setWarned(true);
      return false;
    },
    /** Any other key: the next Escape asks again. */
    reset(): void {
      if (warned) setWarned(false);
    },
  };
}
