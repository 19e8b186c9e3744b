// The two ways of adding: the field under the header, and the add row beneath a task.
import { useState } from "react";
import { useStore } from "zustand";
import { Input } from "../../frame/controls";
import { addTask } from "./inboxActions";
import { inboxUi, setAddText } from "./inboxUi";
import type { TaskNode } from "./taskModel";
import { rowIndent } from "./TaskRow";

export function AddSubtaskRow({ parent, depth, onDone }: { parent: TaskNode; depth: number; onDone(): void }) {
  const text = useStore(inboxUi, (s) => s.addTexts[parent.id] ?? "");
  return (
    <div className="py-1 pr-2" style={{ paddingLeft: rowIndent(depth) + 40 }} data-add-row={parent.id}>
      <Input
        autoFocus
        className="h-8"
        placeholder="Add a subtask… (Enter to add, Esc to stop)"
        aria-label="Add a subtask"
        value={text}
        onChange={(e) => setAddText(parent.id, e.target.value)}
        onKeyDown={(e) => {
          e.stopPropagation();
          if (e.key === "Escape") {
            e.preventDefault();
            onDone();
          } else if (e.key === "Enter" && !e.nativeEvent.isComposing && text.trim() !== "") {
            e.preventDefault();
            const typed = text;
            setAddText(parent.id, "");
            void addTask(typed, parent.id).then((ok) => {
              if (!ok && (inboxUi.getState().addTexts[parent.id] ?? "") === "") setAddText(parent.id, typed);
            });
          }
        }}
        onBlur={() => {
          if ((inboxUi.getState().addTexts[parent.id] ?? "").trim() === "" && inboxUi.getState().adding === parent.id)
            inboxUi.setState({ adding: null });
        }}
      />
    </div>
  );
}

export function AddInput() {
  const [text, setText] = useState("");
  return (
    <Input
      placeholder="Add to the Inbox…"
      aria-label="Add to the Inbox"
      value={text}
      onChange={(e) => setText(e.target.value)}
      onKeyDown={(e) => {
        if (e.key !== "Enter" || e.nativeEvent.isComposing || text.trim() === "") return;
        e.preventDefault();
        const typed = text;
        setText("");
        void addTask(typed).then((ok) => {
          if (!ok) setText((now) => (now === "" ? typed : now));
        });
      }}
    />
  );
}

