// What the relay's end-to-end tests share: the socket's name, a client registered
// the way the fixture does it, and the SDK's client over a freshly started mor-mcp.
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { execFileSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import { join } from "node:path";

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
 * A client registered as the fixture does it, allowed to propose: its row in the vault and its token
 * in the store; and AI turned on for the context it may read.
 */
export function registerClient(dataDir, id, contextId) {
  const token = randomBytes(32).toString("hex");
  execFileSync("sqlite3", [
    join(dataDir, "vault", "moraine.db"),
    `INSERT INTO ai_clients(id, name, created_at, may_propose) VALUES ('${id}', 'Harbour Desk', 1, 1);
     INSERT INTO context_ai_policy(context_id, enabled, created_at, updated_at) VALUES ('${contextId}', 1, 1, 1);`,
  ]);
  const service = `app.moraine.desktop.test-${fnv1aHex(dataDir)}`;
  execFileSync("secret-tool", ["store", "--label", "Moraine test client", "service", service, "account", `mcp-client:${id}`], {
    input: token,
  });
  return token;
}

export async function connect(env) {
  const client = new Client({ name: "fjord-notes", version: "1.0.0" });
  const stderr = [];
  const transport = new StdioClientTransport({ command: relayBinary, args: [], env, stderr: "pipe" });
  transport.stderr?.on("data", (chunk) => stderr.push(String(chunk)));
  await client.connect(transport);
  return { client, stderr };
}

