// Which addresses a thought's text may turn into links: web pages with a host, and mail.
// Anything else (scripts, data, files, addresses carrying a user name or password) stays text.

const kAllowed = new Set(["http:", "https:", "mailto:"]);

/** The address as the browser reads it when a link to it may be shown, else null. */
export function safeUrl(raw: string | null | undefined): string | null {
  if (typeof raw !== "string") return null;
  const text = raw.trim();
  if (text === "") return null;
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  if (!kAllowed.has(url.protocol)) return null;
  if (url.username !== "" || url.password !== "") return null;
  if (url.protocol === "mailto:") return url.pathname !== "" ? url.href : null;
  return url.hostname !== "" ? url.href : null;
}
