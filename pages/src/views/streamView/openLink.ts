// Links in thoughts open in the user's browser through the program, never in the page.
import type { MouseEvent } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { runGuarded } from "../../frame/ui/runGuarded";

export function openExternal(url: string): void {
  void runGuarded(() => CommandClient.ref.openExternal(url));
}

/** Click handlers of a link to `url`: a click opens it outside, nothing else follows it. */
export function linkHandlers(url: string) {
  return {
    onClick: (e: MouseEvent) => {
      e.preventDefault();
      e.stopPropagation();
      openExternal(url);
    },
    // A middle click would open a new page.
    onAuxClick: (e: MouseEvent) => e.preventDefault(),
  };
}
