// The commands the section calls, as the program's command client gives them.
import type { CommandClient } from "../../../frame/commands/commandClient";

export interface ClientCommands {
  mcp: (typeof CommandClient)["mcp"];
  context: Pick<(typeof CommandClient)["context"], "list">;
}
