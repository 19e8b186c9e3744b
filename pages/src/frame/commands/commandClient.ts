// The one object both pages call the program through: 25 groups and `search`.
import { ai, conversion, mcp, proposals } from "./aiGroups";
import { changes, environment, revision, settings, trash, ui, vault, work } from "./appGroups";
import { archive, blob, checkpoint, context, folder, ref, resume } from "./contextGroups";
import { capture, entry, exploration, highlight, knowledge, link, search } from "./streamGroups";

function frozen<T extends object>(groups: T): Readonly<T> {
  for (const group of Object.values(groups)) Object.freeze(group);
  return Object.freeze(groups);
}

export const CommandClient = frozen({
  environment,
  ai,
  conversion,
  proposals,
  mcp,
  capture,
  blob,
  context,
  folder,
  knowledge,
  archive,
  entry,
  highlight,
  exploration,
  ref,
  checkpoint,
  resume,
  revision,
  link,
  changes,
  search,
  trash,
  work,
  vault,
  settings,
  ui,
});

export type CommandClientType = typeof CommandClient;
