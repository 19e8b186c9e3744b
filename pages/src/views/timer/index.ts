// The work timer in the title bar.
export { WorkTimer } from "./WorkTimer";
