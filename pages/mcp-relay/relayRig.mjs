// What the relay's end-to-end tests share: the socket's name, a client registered
// the way the fixture does it, and the SDK's client over a freshly started mor-mcp.
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const relayBinary = process.env.MOR_MCP_BIN;

/** The 64-bit FNV-1a hash of a text's UTF-8 bytes as 16 lower-case hex digits. */
export function fnv1aHex(text) {
  let hash = 0xcbf29ce484222325n;
  for (const byte of Buffer.from(text, "utf8")) {
    hash ^= BigInt(byte);
    hash = (hash * 0x100000001b3n) & 0xffffffffffffffffn;
  }
  return hash.toString(16).padStart(16, "0");
}

export async function waitFor(check, what, ms = 5000) {
  const until = Date.now() + ms;
  while (!check()) {
    if (Date.now() > until) throw new Error(`gave up waiting for ${what}`);
    await new Promise((ok) => setTimeout(ok, 20));
  }
}

/**
 * Registers an AI app through the host's own commands, allowed to propose, and turns AI on for the
 * context it is to read, when one is given. Resolves with the client's id and the configuration the
 * user would copy.
 */
export async function registerClient(host, name, contextId) {
  const added = await host.request({ cmd: "mcp_client_add", args: { name } });
  if (!added.ok) throw new Error(JSON.stringify(added));
  const id = added.ok.client.id;
  const allowed = await host.request({ cmd: "mcp_client_allow_proposals", args: { id, allowed: true } });
  if (!allowed.ok) throw new Error(JSON.stringify(allowed));
  if (contextId) await setAi(host, contextId, true);
  const server = JSON.parse(added.ok.json).mcpServers.moraine;
  return { id, command: server.command, env: server.env, commandFound: added.ok.command_found };
}

/** Turns AI on or off for a context, as the context's settings do. */
export async function setAi(host, contextId, enabled) {
  const set = await host.request({ cmd: "ai_set_enabled", args: { context_id: contextId, enabled } });
  if (!set.ok) throw new Error(JSON.stringify(set));
}

/** The SDK's client over a mor-mcp started as the configuration says (`command`, `env`). */
export async function connect(env, command = relayBinary) {
  const client = new Client({ name: "fjord-notes", version: "1.0.0" });
  const stderr = [];
  const transport = new StdioClientTransport({ command, args: [], env, stderr: "pipe" });
  transport.stderr?.on("data", (chunk) => stderr.push(String(chunk)));
  await client.connect(transport);
  return { client, stderr };
}

