// Calls of the program's own commands; every rejection comes back as a PageCommandError.
import { fetchBytes, invoke, invokeBytes, type CommandArgs } from "../bridge/bridge";
import { toPageCommandError } from "./pageCommandError";

function mapped<T>(call: () => Promise<T>): Promise<T> {
  let pending: Promise<T>;
  try {
    pending = call();
  } catch (thrown) {
    pending = Promise.reject(thrown);
  }
  return pending.catch((rejection: unknown) => {
    throw toPageCommandError(rejection);
  });
}

/** Calls a command with a JSON argument object (an empty one when none is given). */
export function invokeCommand<T = unknown>(cmd: string, args?: CommandArgs): Promise<T> {
  return mapped(() => invoke<T>(cmd, args ?? {}));
}

/** Calls a command whose whole payload is the given bytes. */
export function invokeCommandBytes<T = unknown>(cmd: string, bytes: Uint8Array | ArrayBuffer): Promise<T> {
  return mapped(() => invokeBytes<T>(cmd, bytes));
}

/** Calls a command whose answer is raw bytes. */
export function fetchCommandBytes(cmd: string, args: CommandArgs): Promise<ArrayBuffer> {
  return mapped(() => fetchBytes(cmd, args));
}
