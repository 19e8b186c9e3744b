// The one error every failed command call turns into.

export const kSomethingWentWrong = "Something went wrong";

export class PageCommandError extends Error {
  readonly code: string;

  constructor(code: string, message: string) {
    super(message);
    this.name = "PageCommandError";
    this.code = code;
  }
}

function member(value: unknown, key: string): unknown {
  return value !== null && typeof value === "object" ? (value as Record<string, unknown>)[key] : undefined;
}

/** A bare text is the shell's own refusal; anything else is read for `code` and `message`. */
export function toPageCommandError(rejection: unknown): PageCommandError {
  if (typeof rejection === "string") return new PageCommandError("shell", rejection);
  const code = member(rejection, "code");
  const message = member(rejection, "message");
  return new PageCommandError(
    code === undefined || code === null ? "unknown" : String(code),
    message === undefined || message === null ? kSomethingWentWrong : String(message),
  );
}

/** Whether the program refuses until the user confirms. */
export function needsConfirmation(error: unknown): boolean {
  return error instanceof PageCommandError && error.code.endsWith("_needs_confirmation");
}
