// After a drag ends, the click the release would give is not a click on what lies beneath.
const kSwallowClickMs = 250;

export function swallowNextClick(): void {
  const swallow = (event: MouseEvent) => {
    event.stopPropagation();
    event.preventDefault();
    done();
  };
  const done = () => {
    clearTimeout(timer);
    window.removeEventListener("click", swallow, true);
  };
  const timer = setTimeout(done, kSwallowClickMs);
  window.addEventListener("click", swallow, true);
}
