// The Working view: the context list and, beside it, the dock.
import { ContextList } from "../views/contextList";
import { DockArea } from "../frame/dock/DockArea";

export function WorkingArea() {
  return (
    <div className="flex h-full min-w-0" data-working-area="">
      <ContextList />
      <DockArea />
    </div>
  );
}
