// The guide's chapter menu: the current chapter, and a jump to the first step of any other.
import { useRef } from "react";
import { DropdownMenu } from "radix-ui";
import { ChevronDownIcon } from "../../frame/shared/icons";
import { CheckIcon } from "../../frame/shared/listIcons";
import { classNames } from "../../frame/shared/classNames";
import { chapterMenuName } from "./guideRules";
import type { Chapter } from "./storyTypes";

export interface TutorialChapterMenuProps {
  chapters: readonly Chapter[];
  current: string;
  pickChapter(id: string): void;
}

const keepFocus = (event: { preventDefault(): void }) => event.preventDefault();

export function TutorialChapterMenu({ chapters, current, pickChapter }: TutorialChapterMenuProps) {
  const byPointer = useRef(false);
  const index = Math.max(0, chapters.findIndex((c) => c.id === current));
  const chapter = chapters[index];
  return (
    <DropdownMenu.Root>
      <DropdownMenu.Trigger asChild>
        <button
          type="button"
          aria-label={chapterMenuName(index + 1, chapters.length, chapter.title)}
          className="flex w-full min-w-0 items-center gap-2 rounded-md px-2 py-1 text-left text-[13px] font-medium hover:bg-muted"
          onMouseDown={keepFocus}
          onPointerDown={() => (byPointer.current = true)}
          onKeyDown={() => (byPointer.current = false)}
        >
          <span className="shrink-0 font-mono text-[11px] text-muted-foreground">
            {index + 1}/{chapters.length}
          </span>
          <span className="min-w-0 flex-1 truncate">{chapter.title}</span>
          <ChevronDownIcon size={14} className="shrink-0 text-muted-foreground" />
        </button>
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content
          align="end"
          sideOffset={4}
          collisionPadding={8}
          data-menu=""
          data-chapter-menu=""
          className={classNames(
            "z-50 max-h-(--radix-dropdown-menu-content-available-height) min-w-(--radix-dropdown-menu-trigger-width)",
            "overflow-y-auto rounded-lg border border-border bg-surface p-1 text-foreground shadow-lg outline-none",
          )}
          onCloseAutoFocus={(event) => {
            if (byPointer.current) event.preventDefault();
          }}
        >
          <DropdownMenu.RadioGroup value={chapter.id} onValueChange={pickChapter}>
            {chapters.map((c, i) => (
              <DropdownMenu.RadioItem
                key={c.id}
                value={c.id}
                className="flex h-8 cursor-default select-none items-center gap-2 rounded-md px-2 text-[13px] outline-none data-highlighted:bg-muted"
              >
                <span className="w-4 shrink-0">
                  <DropdownMenu.ItemIndicator>
                    <CheckIcon size={14} />
                  </DropdownMenu.ItemIndicator>
                </span>
                <span className="w-5 shrink-0 text-right font-mono text-[11px] text-muted-foreground">{i + 1}</span>
                <span className={c.id === chapter.id ? "font-semibold" : undefined}>{c.title}</span>
              </DropdownMenu.RadioItem>
            ))}
          </DropdownMenu.RadioGroup>
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
