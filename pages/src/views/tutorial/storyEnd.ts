// The tour's last six chapters: prompts, filters, notebooks and proposals, Knowledge,
// settings and the whole loop on the user's own.
import type { Chapter } from "./storyTypes";
import { contextOpen, filterWith, is, kAppTitle, readerOn, switchedAway, switchedBack, withoutPanel } from "./storyRules";

const kProposalPanel = "proposal";
const kNotebookPanel = "exploration";

export const storyEnd: readonly Chapter[] = [
  {
    id: "prompts",
    title: "Prompts and AI",
    steps: [
      {
        id: "build",
        title: "Turn thoughts into a prompt",
        body: [
          {
            kind: "paragraph",
            text: "In “Build a desktop app”, open ⋯ beside the title and choose Build prompt…. Select a few thoughts, then Generate prompt, then Make a plan.",
          },
          { kind: "note", text: "This only writes text for you to copy. Nothing is sent anywhere." },
        ],
        tasks: [
          {
            id: "selected",
            label: "Select at least two thoughts",
            done: (event) => event.kind === "now" && event.selected >= 2,
          },
          {
            id: "generated",
            label: "Generate the prompt",
            after: "selected",
            done: (event) => event.kind === "dialog" && event.type === "build-prompt",
          },
        ],
      },
      {
        id: "own",
        title: "Keep your own prompts",
        body: [
          {
            kind: "paragraph",
            text: "Open Settings ({app:Ctrl+,}), find Build Prompt, and add an action: “Break into steps”, with “List the first three steps to build this.”",
          },
        ],
        tasks: [{ id: "added", label: "Add your own action", optional: true, done: is("prompt-action-added") }],
      },
      {
        id: "providers",
        title: "AI providers are optional",
        body: [
          { kind: "paragraph", text: "You can connect one in Settings, under AI connections. Not needed here." },
          {
            kind: "note",
            text: "When you send a request, the selected material goes to that provider: only from contexts you turned AI on for, and after a preview.",
          },
        ],
      },
    ],
  },
  {
    id: "filters",
    title: "Filters",
    steps: [
      {
        id: "try",
        title: "Show only what you need",
        body: [
          {
            kind: "paragraph",
            text: "In “Build a desktop app”, click Filters at the top right. Some filters may be under More. The × clears them.",
          },
        ],
        tasks: [
          { id: "app", label: "Open “Build a desktop app”", done: contextOpen(kAppTitle) },
          { id: "questions", label: "Filter questions by a state", done: filterWith((f) => !!f.questions) },
          { id: "completed", label: "Show completed tasks", done: filterWith((f) => f.actions === "completed") },
          { id: "marked", label: "Show insights or facts", done: filterWith((f) => !!f.insights || !!f.facts) },
          {
            id: "cleared",
            label: "Clear the filters",
            after: "questions",
            done: (event) => event.kind === "filtered" && event.filter === null,
          },
        ],
        why: [{ kind: "paragraph", text: "Matches show wherever they sit in a branch." }],
      },
    ],
  },
  {
    id: "notebooks",
    title: "Notebooks and proposals",
    steps: [
      {
        id: "convert",
        title: "From thoughts to a notebook",
        body: [
          {
            kind: "paragraph",
            text: "In “Build a desktop app”, open ⋯ and choose Convert to notebook…. Look, then close it with Esc. Nothing is set up or sent.",
          },
        ],
        tasks: [
          {
            id: "looked",
            label: "Open Convert to notebook",
            done: (event) => event.kind === "dialog" && event.type === "convert",
          },
        ],
        why: [
          {
            kind: "paragraph",
            text: "A context is your thinking as it happened. A notebook is what you keep from it. Converting needs an AI connection, and you review the draft.",
          },
        ],
      },
      {
        id: "proposal",
        title: "Review a proposal",
        body: [
          {
            kind: "paragraph",
            text: "“Release checklist for the app” is waiting: open it from the bell at the bottom left.",
          },
          { kind: "paragraph", text: "Tick Leave out on a note you do not want, then Save as notebook. Close its panel with ×." },
          { kind: "note", text: "Nothing is saved until you press Save as notebook." },
        ],
        tasks: [
          {
            id: "opened",
            label: "Open the proposal",
            done: (event) =>
              (event.kind === "panel-opened" && event.type === kProposalPanel) ||
              (event.kind === "now" && event.view === "working" && event.panels.includes(kProposalPanel)),
          },
          {
            id: "changed",
            label: "Edit a note, or leave one out",
            after: "opened",
            optional: true,
            done: is("proposal-changed"),
          },
          { id: "saved", label: "Save it as a notebook", after: "opened", done: is("notebook-saved") },
          { id: "closed", label: "Close the proposal panel", after: "saved", done: withoutPanel(kProposalPanel) },
        ],
        why: [{ kind: "paragraph", text: "Each note names the thoughts it came from." }],
      },
      {
        id: "mcp",
        title: "Connected AI apps (optional)",
        body: [
          { kind: "paragraph", text: "That proposal shows what a connected AI app can send, through MCP." },
          {
            kind: "bullets",
            items: [
              "Set up separately, in Settings under AI clients (MCP).",
              "It reads only what you allow.",
              "Its proposals always wait for your review.",
              "This is not the same permission as an AI connection you send requests to.",
            ],
          },
          { kind: "note", text: "“Example assistant” is only for this demonstration. No program holds its key." },
        ],
      },
    ],
  },
  {
    id: "knowledge",
    title: "Knowledge and search",
    steps: [
      {
        id: "browse",
        title: "What you chose to keep",
        body: [
          {
            kind: "paragraph",
            text: "Open Knowledge ({app:Ctrl+3}), then “Overfitting, in my own words”. Read it, and close its panel with ×.",
          },
        ],
        tasks: [
          { id: "view", label: "Open Knowledge", done: (event) => event.kind === "now" && event.view === "knowledge" },
          {
            id: "notebook",
            label: "Open a notebook",
            after: "view",
            done: (event) => event.kind === "panel-opened" && event.type === kNotebookPanel,
          },
          { id: "closed", label: "Close the notebook panel", after: "notebook", done: withoutPanel(kNotebookPanel) },
        ],
      },
      {
        id: "search",
        title: "Find it again",
        body: [
          {
            kind: "paragraph",
            text: "Back in Knowledge, search for “memorising”. Under a result, click the context after “from”.",
          },
        ],
        tasks: [
          { id: "searched", label: "Search your notebooks", done: is("searched") },
          { id: "source", label: "Go back to where it came from", after: "searched", done: is("source-followed") },
        ],
        why: [
          { kind: "paragraph", text: "Search matches words, and meaning too if you add the optional search model." },
        ],
      },
    ],
  },
  {
    id: "settings",
    title: "Settings",
    steps: [
      {
        id: "tour",
        title: "Make it yours",
        body: [
          { kind: "paragraph", text: "Open Settings ({app:Ctrl+,}) and scroll through." },
          {
            kind: "terms",
            pairs: [
              [
                "Global shortcuts",
                "Capture {global:capture}, Switch {global:switch}, from any program. They work in the tutorial, on the demo data only.",
              ],
              ["Keyboard shortcuts", "Change a Reader or panel key if it clashes with another app."],
              ["Appearance, zoom, font size", "How it all looks."],
              ["AI connections, AI clients", "What AI may receive or read."],
              ["Your data", "Backup and Markdown export."],
              ["Tutorial", "Come back here whenever you like."],
            ],
          },
        ],
        tasks: [
          { id: "opened", label: "Open Settings", done: (event) => event.kind === "dialog" && event.type === "settings" },
        ],
      },
    ],
  },
  {
    id: "workflow",
    title: "Your first workflow",
    steps: [
      {
        id: "exercise",
        title: "Now the whole loop",
        body: [
          { kind: "paragraph", text: "On your own. Each line ticks when you have really done it." },
          {
            kind: "note",
            text: "Last line: “Coast weekend” is not in Knowledge yet. In “Plan a weekend trip”, open Notebooks under the title and add it.",
          },
        ],
        tasks: [
          { id: "capture", label: "Capture a thought into a context", done: is("added") },
          { id: "away", label: "Switch to another context", after: "capture", ...switchedAway },
          { id: "back", label: "Return to where you were", after: "away", done: switchedBack("away") },
          { id: "reader", label: "Turn on Reader mode", after: "back", done: readerOn },
          {
            id: "develop",
            label: "Add, answer or change a thought",
            after: "reader",
            done: (event) => event.kind === "added" || event.kind === "answered" || event.kind === "edited",
          },
          { id: "keep", label: "Add a notebook to Knowledge", done: is("knowledge-added") },
        ],
      },
      {
        id: "summary",
        title: "That is Moraine",
        body: [
          {
            kind: "bullets",
            items: [
              "Capture freely: a thought costs one line.",
              "Switch freely: your place is kept.",
              "Return and develop: answer, branch, act.",
              "Preserve what matters: notebooks, in Knowledge.",
            ],
          },
          { kind: "paragraph", text: "Finish, then go to your own workspace or keep exploring here." },
        ],
      },
    ],
  },
];
