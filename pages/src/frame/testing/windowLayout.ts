// A page without layout (happy-dom) gives every element a height of 0, so a windowed list would
// draw no row at all. This lends the scroll box and its rows the heights a window would have.
const kProps = ["clientHeight", "clientWidth", "offsetHeight"] as const;

export function lendWindowLayout({ viewport = 600, width = 800, row = 34 } = {}): () => void {
  const proto = HTMLElement.prototype;
  const saved = kProps.map((name) => [name, Object.getOwnPropertyDescriptor(proto, name)] as const);
  const size = (element: HTMLElement, name: (typeof kProps)[number]) => {
    if (element.dataset.windowRow !== undefined) return name === "offsetHeight" ? row : width;
    return name === "clientWidth" ? width : viewport;
  };
  for (const name of kProps) {
    Object.defineProperty(proto, name, {
      configurable: true,
      get(this: HTMLElement) {
        return size(this, name);
      },
    });
  }
  return () => {
    for (const [name, descriptor] of saved) {
      if (descriptor) Object.defineProperty(proto, name, descriptor);
      else delete (proto as unknown as Record<string, unknown>)[name];
    }
  };
}
