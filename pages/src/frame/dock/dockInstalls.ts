// What other parts of the page keep up while the dock is mounted (files dropped on the window,
// screenshots pasted into it). The root registers them; each install gives its own undoing.
export type DockInstall = () => () => void;

const installs: DockInstall[] = [];

/** Runs `install` each time the dock is mounted; gives the function that takes it out. */
export function installWhileDockMounted(install: DockInstall): () => void {
  installs.push(install);
  return () => {
    const at = installs.indexOf(install);
    if (at >= 0) installs.splice(at, 1);
  };
}

/** Runs every registered install, in the order registered; gives the undoing of them all. */
export function runDockInstalls(): () => void {
  const undo = installs.map((install) => install());
  return () => undo.forEach((u) => u());
}
