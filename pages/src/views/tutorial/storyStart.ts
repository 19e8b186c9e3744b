// The tour's first five chapters: welcome, the workspace, capturing, Reader mode and
// switching between tasks.
import type { Chapter } from "./storyTypes";
import { contextOpen, is, kAppTitle, readerOn, switchedAway, switchedBack } from "./storyRules";

export const storyStart: readonly Chapter[] = [
  {
    id: "welcome",
    title: "Welcome",
    steps: [
      {
        id: "what",
        title: "A working memory outside your head",
        body: [
          { kind: "paragraph", text: "Put a thought down as it comes. Leave. Come back to where you were." },
          {
            kind: "terms",
            pairs: [
              ["Working", "What you are thinking about now."],
              ["Knowledge", "Notebooks you chose to keep and search."],
              ["Inbox", "Captures that have no home yet."],
            ],
          },
          {
            kind: "paragraph",
            text: "In this story you are building a small desktop app. It is all demo data: your own work is not touched.",
          },
        ],
      },
    ],
  },
  {
    id: "workspace",
    title: "Meet your workspace",
    steps: [
      {
        id: "contexts",
        title: "Look around",
        body: [
          {
            kind: "paragraph",
            text: "In the list on the left, open “Learn machine learning”. Then open “Build a desktop app”, inside the Development folder.",
          },
        ],
        tasks: [
          {
            id: "look",
            label: "Open “Learn machine learning” or the trip",
            done: (event) => event.kind === "switched" && event.title !== kAppTitle,
          },
          { id: "app", label: "Open “Build a desktop app”", after: "look", done: contextOpen(kAppTitle) },
        ],
        why: [
          {
            kind: "paragraph",
            text: "A context is anything you are working on, and holds its thoughts. Folders only group contexts.",
          },
        ],
      },
    ],
  },
  {
    id: "capture",
    title: "Capture",
    steps: [
      {
        id: "bar",
        title: "Capture without stopping",
        body: [
          {
            kind: "paragraph",
            text: "You are working and remember another task. Capture it without leaving what you are doing.",
          },
          {
            kind: "paragraph",
            text: "Press {global:capture}, or the + button at the bottom left. Type “Research how to sign the installer” and press Enter.",
          },
        ],
        tasks: [{ id: "saved", label: "Capture a thought", done: is("added") }],
        why: [
          {
            kind: "terms",
            pairs: [
              ["Enter", "Into the context you are in."],
              ["{app:Ctrl+Enter}", "Into the Inbox."],
              ["Tab", "Pick another context."],
              ["Esc", "Close. An unfinished line is kept."],
            ],
          },
          { kind: "paragraph", text: "{global:capture} works from any program. Here it saves into the demo data." },
        ],
      },
      {
        id: "types",
        title: "Kinds of thought",
        body: [
          { kind: "paragraph", text: "A thought is a plain note unless you mark it. Type the mark first:" },
          {
            kind: "kinds",
            rows: [
              { name: "Note", mark: "", meaning: "Anything, as it comes." },
              { name: "Question", mark: "?", meaning: "Something to answer." },
              { name: "Action", mark: "[]", meaning: "Something to do." },
              { name: "Insight", mark: ";", meaning: "Something you understood." },
              { name: "Fact", mark: ":", meaning: "Something to look up later." },
            ],
          },
          { kind: "paragraph", text: "Try one if you like: “? Which font should the list use”." },
        ],
      },
    ],
  },
  {
    id: "reader",
    title: "Read and develop",
    steps: [
      {
        id: "move",
        title: "Turn on Reader mode",
        body: [
          { kind: "paragraph", text: "In “Build a desktop app”, click the book button at the top right, beside ⋯." },
          {
            kind: "terms",
            pairs: [
              ["{k:prevThought} {k:nextThought}", "Move between thoughts."],
              ["{k:toggleBranch}", "Open or close what is beneath, as on “Build the add-book form”."],
            ],
          },
        ],
        tasks: [
          { id: "app", label: "Open “Build a desktop app”", done: contextOpen(kAppTitle) },
          { id: "on", label: "Turn Reader mode on", done: readerOn },
          { id: "moved", label: "Move to another thought", after: "on", done: is("focus-moved") },
          { id: "fold", label: "Open or close a branch", after: "on", done: is("branch") },
        ],
        why: [
          {
            kind: "paragraph",
            text: "In Reader mode, keys move and act. Nothing is typed until you ask to write ({k:editThought} edits).",
          },
        ],
      },
      {
        id: "develop",
        title: "Develop your thoughts",
        body: [
          {
            kind: "terms",
            pairs: [
              ["{k:prevType} {k:nextType}", "Change a thought’s type or state."],
              ["{k:addBelow}", "Add a thought beneath. On a question, answer it."],
            ],
          },
          { kind: "paragraph", text: "Answer “Should books be grouped by shelf or by tag?” near the end." },
        ],
        tasks: [
          { id: "cycled", label: "Change a type or state", done: is("edited") },
          { id: "below", label: "Add a thought beneath another", done: (event) => event.kind === "added" && event.below },
          { id: "answer", label: "Answer a question", done: is("answered") },
        ],
        why: [
          {
            kind: "paragraph",
            text: "Yellow means in progress: a question being worked out, a task started. It shows what needs attention. Answered and done go quiet.",
          },
        ],
      },
      {
        id: "delete",
        title: "Delete, and take it back",
        body: [
          { kind: "paragraph", text: "Move to a thought you added. Press {k:deleteThought}, then {k:undoDelete}." },
          {
            kind: "note",
            text: "It asks first if anything hangs from the thought. Undo brings back the last deletion here, once; older ones are in Settings, under Recently deleted.",
          },
        ],
        tasks: [
          { id: "deleted", label: "Delete a thought", done: is("deleted") },
          { id: "undone", label: "Undo it", after: "deleted", done: is("restored") },
        ],
      },
    ],
  },
  {
    id: "switch",
    title: "Switch between tasks",
    steps: [
      {
        id: "panels",
        title: "Two contexts side by side",
        body: [
          {
            kind: "numbered",
            items: [
              "Fold this guide first, with the button at its top right.",
              "Drag “Learn machine learning” from the list onto the right edge of the app’s panel, or its bottom edge, and let go.",
              "Move between the panels with {k:prevPanel} and {k:nextPanel}.",
              "Open the guide again from the strip at the right.",
            ],
          },
          {
            kind: "note",
            text: "Panels sit beside or below one another, depending on room. You can open as many contexts as you like.",
          },
        ],
        tasks: [
          { id: "folded", label: "Fold the guide", done: is("guide-folded") },
          {
            id: "dropped",
            label: "Drag a second context in",
            done: is("context-dropped"),
            remember: (event) => (event.kind === "context-dropped" ? (event.id ?? undefined) : undefined),
          },
          {
            id: "moved",
            label: "Move to the other panel with the keys",
            after: "dropped",
            done: (event, memo) => event.kind === "panel" && memo.dropped !== undefined && event.from === memo.dropped,
          },
        ],
      },
      {
        id: "each",
        title: "Read in each panel",
        body: [
          {
            kind: "paragraph",
            text: "Turn on Reader in the new panel too (its book button). Move with {k:prevThought} {k:nextThought}, then switch panel and move there.",
          },
          {
            kind: "note",
            text: "If a panel is tucked into the strip at the bottom, there is not room for both with the guide open: fold it to bring the panel back.",
          },
        ],
        tasks: [
          {
            id: "here",
            label: "Move between thoughts in one panel",
            done: is("focus-moved"),
            remember: (event) => (event.kind === "focus-moved" ? event.panel : undefined),
          },
          {
            id: "there",
            label: "And in the other",
            after: "here",
            done: (event, memo) => event.kind === "focus-moved" && event.panel !== memo.here,
          },
        ],
        why: [{ kind: "paragraph", text: "Each panel keeps its own place." }],
      },
      {
        id: "close",
        title: "Close the extra panel",
        body: [
          {
            kind: "paragraph",
            text: "Close “Learn machine learning” with the × on its tab, before going on. (If it is in the strip at the bottom, click it there first.) The context itself stays.",
          },
        ],
        tasks: [
          { id: "closed", label: "Close the second panel", done: (event) => event.kind === "now" && event.contextPanels === 1 },
        ],
      },
      {
        id: "return",
        title: "Leave, then come back",
        body: [
          {
            kind: "paragraph",
            text: "In “Build a desktop app”, with Reader on, stop on a thought. Switch to “Plan a weekend trip” (click it, or {global:switch}). Then come back.",
          },
        ],
        tasks: [
          { id: "away", label: "Switch to another context", ...switchedAway },
          { id: "back", label: "Switch back", after: "away", done: switchedBack("away") },
        ],
        why: [
          {
            kind: "paragraph",
            text: "When you return to a context, Moraine remembers where you were reading: the thought, the scroll position and which branches were open. Continue from where you left off.",
          },
          { kind: "paragraph", text: "Capture while you work, switch when you need to, come back and develop it." },
        ],
      },
    ],
  },
];
