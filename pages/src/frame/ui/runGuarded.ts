// One command call whose failure is told to the user and ends the action there.
import { errorText, toast, type Toaster } from "./toast";

export interface Guarded<T> {
  value: T;
}

/** The reply wrapped (a reply may itself be null), or nothing after an error toast. */
export async function runGuarded<T>(call: () => Promise<T>, toaster: Toaster = toast): Promise<Guarded<T> | undefined> {
  try {
    return { value: await call() };
  } catch (error) {
    toaster.error(errorText(error));
    return undefined;
  }
}
