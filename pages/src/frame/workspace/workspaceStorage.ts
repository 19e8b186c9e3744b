// Loading and saving the workspace in page storage. Nothing here throws: a storage that
// fails reads as empty and a refused write is skipped (the next change tries again).
import type { PageStorage } from "../appearance/pageStorage";
import { defaultWorkspace } from "./workspaceOps";
import { kProblemUnreadable, validateWorkspace, type ValidateOptions, type ValidatedWorkspace } from "./validateWorkspace";
import type { Workspace } from "./workspace";

export const kWorkspaceKey = "mor.workspace";
export const kBrokenWorkspaceKey = "mor.workspace.broken";
export const kWorkspaceSaveDelayMs = 400;

function keepBroken(storage: PageStorage, text: string): void {
  try {
    storage.setItem(kBrokenWorkspaceKey, text);
  } catch {
    // Only kept for looking at later; losing it changes nothing.
  }
}

export function loadWorkspace(storage: PageStorage, options: ValidateOptions): ValidatedWorkspace {
  let text: string | null;
  try {
    text = storage.getItem(kWorkspaceKey);
  } catch {
    return { ws: defaultWorkspace(options.seed), problems: [], fellBack: false };
  }
  if (text === null) return { ws: defaultWorkspace(options.seed), problems: [], fellBack: false };
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    keepBroken(storage, text);
    return { ws: defaultWorkspace(options.seed), problems: [kProblemUnreadable], fellBack: true };
  }
  if (parsed === null) return { ws: defaultWorkspace(options.seed), problems: [], fellBack: false };
  const result = validateWorkspace(parsed, options);
  if (result.fellBack || result.problems.length > 0) keepBroken(storage, text);
  return result;
}

export function saveWorkspace(storage: PageStorage, ws: Workspace): boolean {
  try {
    storage.setItem(kWorkspaceKey, JSON.stringify(ws));
    return true;
  } catch {
    return false;
  }
}

export interface WorkspaceSaver {
  /** (Re)starts the wait; the write follows once it ends. */
  schedule(): void;
  /** Writes now, only when a write was waiting. */
  flush(): void;
  /** Writes now, waiting or not. */
  writeNow(): void;
  cancel(): void;
  readonly pending: boolean;
  readonly writes: number;
}

export function createWorkspaceSaver(
  storage: PageStorage,
  snapshot: () => Workspace | null,
  delay: number = kWorkspaceSaveDelayMs,
): WorkspaceSaver {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let writes = 0;

  const cancel = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  const write = () => {
    cancel();
    const ws = snapshot();
    if (ws !== null && saveWorkspace(storage, ws)) writes += 1;
  };

  return {
    schedule() {
      cancel();
      timer = setTimeout(write, delay);
    },
    flush() {
      if (timer !== null) write();
    },
    writeNow: write,
    cancel,
    get pending() {
      return timer !== null;
    },
    get writes() {
      return writes;
    },
  };
}

/** A storage of its own for a page without local storage: the workspace lives only in memory. */
export function standaloneStorage(): PageStorage {
  const items = new Map<string, string>();
  return {
    getItem: (key) => items.get(key) ?? null,
    setItem: (key, value) => void items.set(key, String(value)),
    removeItem: (key) => void items.delete(key),
    key: (index) => [...items.keys()][index] ?? null,
    get length() {
      return items.size;
    },
  };
}
