// The context's title, edited in place and saved as it is typed; a blank title is never sent.
import { memo, type KeyboardEvent } from "react";
import { useContextAutosave } from "./useContextAutosave";

export const kTitleLabel = "Context title";

/** Enter leaves a one-line field (and so saves it). */
export function blurOnEnter(event: KeyboardEvent<HTMLInputElement>): void {
  if (event.key !== "Enter" || event.nativeEvent.isComposing) return;
  event.preventDefault();
  event.currentTarget.blur();
}

export const TitleInput = memo(function TitleInput({ contextId, stored }: { contextId: string; stored: string }) {
  const title = useContextAutosave(contextId, "title", stored);
  return (
    <input
      type="text"
      aria-label={kTitleLabel}
      title={title.text}
      spellCheck={false}
      value={title.text}
      data-autosave={title.state}
      onChange={(event) => title.onChange(event.target.value)}
      onKeyDown={blurOnEnter}
      onBlur={() => {
        if (title.text.trim() !== "") void title.flush();
        else title.reset();
      }}
      className="min-w-0 flex-1 truncate rounded-md border border-transparent bg-transparent px-1.5 py-0.5 text-[17px] font-semibold text-foreground outline-none hover:border-border focus:border-accent"
    />
  );
});
