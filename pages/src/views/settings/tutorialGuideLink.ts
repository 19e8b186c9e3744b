// What the "Tutorial" section asks of the guide, registered by the root where a guide exists.
let readFromFirstChapter: (() => void) | undefined;

export function registerReadFromFirstChapter(read: () => void): void {
  readFromFirstChapter = read;
}

export const readFromFirstChapterOf = (): (() => void) | undefined => readFromFirstChapter;
