// Serves the page build over http on loopback the way the shell serves it on
// its own scheme: exact paths only, the media types of the stored table, and
// the release page policy on every HTML page.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, resolve, sep } from "node:path";

const kTypes = new Map([
  [".html", "text/html; charset=utf-8"],
  [".js", "text/javascript; charset=utf-8"],
  [".css", "text/css; charset=utf-8"],
  [".woff2", "font/woff2"],
  [".woff", "font/woff"],
  [".svg", "image/svg+xml"],
  [".png", "image/png"],
  [".json", "application/json"],
  [".ico", "image/x-icon"],
]);

export function mimeFor(path) {
  return kTypes.get(extname(path).toLowerCase()) ?? "application/octet-stream";
}

// The shell's origin in the policy becomes this server's.
export function policyFor(releasePolicy, origin) {
  return releasePolicy.replaceAll("moraine://app", origin);
}

/** Starts the server on a free port; resolves to { origin, policy, close }. */
export async function serveDist({ dist, releasePolicy }) {
  const root = resolve(dist);
  let policy = "";
  const server = createServer(async (req, res) => {
    const send = (status, type, body, headers = {}) => {
      res.writeHead(status, { "Content-Type": type, "Cache-Control": "no-store", ...headers });
      res.end(req.method === "HEAD" ? undefined : body);
    };
    if (req.method !== "GET" && req.method !== "HEAD") return send(405, "text/plain; charset=utf-8", "not allowed");
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, "http://host").pathname);
    } catch {
      return send(400, "text/plain; charset=utf-8", "bad path");
    }
    const file = resolve(root, "." + path);
    if (!file.startsWith(root + sep)) return send(404, "text/plain; charset=utf-8", "not found");
    let body;
    try {
      body = await readFile(file);
    } catch {
      return send(404, "text/plain; charset=utf-8", "not found");
    }
    const type = mimeFor(file);
    send(200, type, body, type.startsWith("text/html") ? { "Content-Security-Policy": policy } : {});
  });
  await new Promise((ok, fail) => {
    server.once("error", fail);
    server.listen(0, "127.0.0.1", ok);
  });
  const origin = `http://127.0.0.1:${server.address().port}`;
  policy = policyFor(releasePolicy, origin);
  return {
    origin,
    policy,
    close: () => new Promise((ok) => server.close(() => ok())),
  };
}
