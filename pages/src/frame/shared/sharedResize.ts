// One resize observer for every folded text of the page: hundreds of rows each with an
// observer of its own would cost more than the measuring itself.
type Listener = () => void;

const listeners = new WeakMap<Element, Listener>();
let observer: ResizeObserver | null = null;

export function watchSize(el: Element, listener: Listener): () => void {
  if (typeof ResizeObserver === "undefined") return () => {};
  observer ??= new ResizeObserver((entries) => {
    for (const entry of entries) listeners.get(entry.target)?.();
  });
  listeners.set(el, listener);
  observer.observe(el);
  return () => {
    listeners.delete(el);
    observer?.unobserve(el);
  };
}
