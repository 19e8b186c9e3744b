// Where the page draws its own window chrome: everywhere but macOS, whose window keeps the system's.
import { isMac } from "../ui/platform";

export const drawsWindowButtons: boolean = !isMac;
