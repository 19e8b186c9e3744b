// The floor under moraine's first view: the two libraries that view stands on, React
// and the dock, drawing a view of its shape (a rail of buttons, the list pane, a dock
// with one panel and its empty state, about as many elements), with nothing of ours.
// bare_webkit_page serves it (--pages) and it reports when drawn the way the bare page
// does, so desktop_bench.py can show how much of moraine's start and memory the
// libraries alone take. Built by library_floor_build.mjs.
import { createDockview } from "dockview";
import "dockview/dist/styles/dockview.css";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { createPortal, flushSync } from "react-dom";
import { createRoot } from "react-dom/client";

declare global {
  interface Window {
    webkit: { messageHandlers: { drawn: { postMessage(value: number): void } } };
  }
}

function Icon() {
  return (
    <svg width="16" height="16" viewBox="0 0 16 16" aria-hidden="true">
      <path d="M2 3h12M2 8h12M2 13h8" />
    </svg>
  );
}

const kRail = ["Working", "Inbox", "Knowledge", "Archive", "New", "Panels", "Switch", "Theme"];

function Rail() {
  return (
    <nav className="rail">
      {kRail.map((label) => (
        <button key={label} type="button" title={label}>
          <Icon />
          <span>{label}</span>
        </button>
      ))}
    </nav>
  );
}

function ListPane() {
  return (
    <aside className="list">
      <div className="list-head">
        <h2>Working</h2>
        <button type="button" title="New folder"><Icon /></button>
        <button type="button" title="New context"><Icon /></button>
      </div>
      <p>Nothing here yet.</p>
    </aside>
  );
}

function EmptyState() {
  return (
    <section className="empty">
      <h2>An empty dock</h2>
      <p>A panel with <em>some</em> text, as the first view shows.</p>
      <p>
        Keys: <kbd>Ctrl</kbd> <kbd>Shift</kbd> <kbd>Space</kbd> and <kbd>Ctrl</kbd> <kbd>Shift</kbd> <kbd>J</kbd>
      </p>
      <button type="button">Begin</button>
    </section>
  );
}

function Dock() {
  const host = useRef<HTMLDivElement>(null);
  const [body, setBody] = useState<HTMLElement | null>(null);
  useEffect(() => {
    const api = createDockview(host.current!, {
      createComponent: () => {
        const element = document.createElement("div");
        return { element, init: () => setBody(element) };
      },
    });
    api.addPanel({ id: "empty", component: "empty", title: "Nothing open" });
    return () => api.dispose();
  }, []);
  return (
    <div ref={host} className="dock">
      {body && createPortal(<EmptyState />, body)}
    </div>
  );
}

function Frame({ children }: { children: ReactNode }) {
  // As moraine's page does: the word goes in the second frame after the first commit.
  useEffect(() => {
    requestAnimationFrame(() => requestAnimationFrame(() => window.webkit.messageHandlers.drawn.postMessage(0)));
  }, []);
  return <div className="frame">{children}</div>;
}

const root = createRoot(document.getElementById("root")!);
flushSync(() =>
  root.render(
    <Frame>
      <Rail />
      <ListPane />
      <main>
        <Dock />
      </main>
    </Frame>,
  ),
);
