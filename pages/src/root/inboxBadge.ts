/** The Inbox button's badge: nothing at 0, "99+" above 99. */
export function inboxBadge(count: number): string | null {
  if (!(count > 0)) return null;
  return count > 99 ? "99+" : String(count);
}
