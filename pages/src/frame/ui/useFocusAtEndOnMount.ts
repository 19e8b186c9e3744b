// An editor that opens takes the keyboard with the caret after its text.
import { useEffect, type RefObject } from "react";

export function useFocusAtEndOnMount(ref: RefObject<HTMLTextAreaElement | null>): void {
  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    el.focus();
    el.setSelectionRange(el.value.length, el.value.length);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- only when the editor opens, never again while it stays open.
  }, []);
}
