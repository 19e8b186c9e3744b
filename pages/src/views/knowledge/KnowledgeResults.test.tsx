// @vitest-environment happy-dom
import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { dataStore, type ContextSummary } from "../../frame/store/dataStore";
import { KnowledgeResults } from "./KnowledgeResults";
import type { KnowledgeHit } from "./knowledgeRules";

afterEach(cleanup);
beforeEach(() => dataStore.setState({ contexts: [{ id: "live", title: "Orchard plans", last_active_at: 0 } as unknown as ContextSummary] }));

const hit = (fields: Partial<KnowledgeHit> = {}): KnowledgeHit => ({
  notebook_id: "nb",
  notebook_title: "Orchard",
  note_id: "n1",
  note_title: "Pruning",
  excerpt: "",
  keyword: true,
  semantic: false,
  context_ids: [],
  thoughts_total: 0,
  updated_at: Date.now(),
  ...fields,
});

describe("Knowledge results", () => {
  it("say they are searching before the first reply", () => {
    render(<KnowledgeResults text="fig" reply={null} />);
    screen.getByText("Searching…");
  });

  it("name the trimmed text when nothing was found", () => {
    render(<KnowledgeResults text="  walrus " reply={{ hits: [], semantic: false, pending: 0 }} />);
    screen.getByRole("heading", { name: "Nothing found for “walrus” in your notebooks." });
  });

  it("draw the excerpt's marks as marked text, and its markup as text", () => {
    render(<KnowledgeResults text="fig" reply={{ hits: [hit({ excerpt: "the «fig» <b>tree</b>" })], semantic: false, pending: 0 }} />);
    expect(document.querySelector("[data-knowledge-excerpt] mark")?.textContent).toBe("fig");
    expect(document.querySelector("[data-knowledge-excerpt] b")).toBeNull();
    expect(document.querySelector("[data-knowledge-excerpt]")?.textContent).toBe("the fig <b>tree</b>");
  });

  it("show a Markdown excerpt as plain text with its matched words marked", () => {
    const excerpt = "# Foundations\n- Dig 40 cm for the **«posts»**";
    render(<KnowledgeResults text="posts" reply={{ hits: [hit({ excerpt })], semantic: false, pending: 0 }} />);
    expect(document.querySelector("[data-knowledge-excerpt]")?.textContent).toBe("Foundations Dig 40 cm for the posts");
    expect(document.querySelector("[data-knowledge-excerpt] mark")?.textContent).toBe("posts");
  });

  it("name a source context that is not listed as one in the Archive, and count cited thoughts", () => {
    render(
      <KnowledgeResults
        text="fig"
        reply={{ hits: [hit({ note_title: "", context_ids: ["live", "gone"], thoughts_total: 1 })], semantic: false, pending: 0 }}
      />,
    );
    const row = document.querySelector("[data-knowledge-hit]")!;
    expect(row.textContent).toContain("Untitled note");
    screen.getByRole("button", { name: "Orchard plans" });
    screen.getByRole("button", { name: "a context in the Archive" });
    expect(row.textContent).toContain("· 1 thought cited");
  });
});
