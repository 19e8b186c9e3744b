// A promise that gives up after a while.

export type TimerHandle = ReturnType<typeof setTimeout>;
export type SetTimer = (cb: () => void, ms: number) => TimerHandle;
export type ClearTimer = (handle: TimerHandle) => void;

// Looked up at each call, so a test's fake timers are the ones used.
export const windowSetTimer: SetTimer = (cb, ms) => setTimeout(cb, ms);
export const windowClearTimer: ClearTimer = (handle) => clearTimeout(handle);

export const kNoAnswerInTime = "no answer in time";

/** Settles as `promise` does, or fails with "no answer in time" once `ms` have passed. */
export function withTimeout<T>(
  promise: Promise<T>,
  ms: number,
  setTimer: SetTimer = windowSetTimer,
  clearTimer: ClearTimer = windowClearTimer,
): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimer(() => reject(new Error(kNoAnswerInTime)), ms);
    promise.then(
      (value) => {
        clearTimer(timer);
        resolve(value);
      },
      (error: unknown) => {
        clearTimer(timer);
        reject(error);
      },
    );
  });
}
