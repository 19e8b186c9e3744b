// @vitest-environment happy-dom
import { act, cleanup, render } from "@testing-library/react";
import type { Root } from "hast";
import { toJsxRuntime } from "hast-util-to-jsx-runtime";
import hljs from "highlight.js/lib/core";
import type { LanguageFn } from "highlight.js";
import type { ReactElement } from "react";
import { Fragment, jsx, jsxs } from "react/jsx-runtime";
import rehypeHighlight from "rehype-highlight";
import { unified } from "unified";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { codeLanguageNamed, codeLanguages, grammarsFor } from "./codeLanguages";

afterEach(cleanup);

let colouringLoads = 0;

beforeEach(() => {
  vi.resetModules();
  colouringLoads = 0;
  vi.doMock("./codeColouring", async (original) => {
    colouringLoads += 1;
    return original();
  });
});

afterEach(() => {
  vi.doUnmock("./codeColouring");
  vi.resetModules();
});

/** A fresh page: nothing of the colouring in yet, the Markdown pipeline loaded. */
async function freshPage() {
  const { loadMarkdownPipeline } = await import("./markdownLoader");
  const { MarkdownView } = await import("./MarkdownView");
  await loadMarkdownPipeline();
  return MarkdownView;
}

async function allGrammars(): Promise<Record<string, LanguageFn>> {
  const entries = await Promise.all(
    Object.entries(codeLanguages).map(async ([name, language]) => [name, (await language.load()).default] as const),
  );
  return Object.fromEntries(entries);
}

/** The block as colouring with every known grammar registered up front draws it. */
async function colouredWithEveryGrammar(code: Element): Promise<string> {
  const tree: Root = {
    type: "root",
    children: [
      {
        type: "element",
        tagName: "pre",
        properties: {},
        children: [
          {
            type: "element",
            tagName: "code",
            properties: { className: [...code.classList].filter((c) => c !== "hljs") },
            children: [{ type: "text", value: code.textContent ?? "" }],
          },
        ],
      },
    ],
  };
  unified().use(rehypeHighlight, { languages: await allGrammars(), detect: false }).runSync(tree);
  const { container } = render(toJsxRuntime(tree, { Fragment, jsx, jsxs }) as ReactElement);
  return container.querySelector("code")!.outerHTML;
}

describe("code colouring comes only for a block that names a known language", () => {
  it.each([
    ["a body without code", "**Glaze** notes\n\n- first\n- second"],
    ["a block naming no language", "Steps:\n\n```\nmake all\n```"],
    ["a block naming an unknown language", "```cobolish\nMOVE A TO B\n```"],
  ])("%s never loads the colouring", async (_case, body) => {
    const MarkdownView = await freshPage();
    const { container } = render(<MarkdownView text={body} entryId="t1" />);
    await new Promise((done) => setTimeout(done, 30));
    expect(colouringLoads).toBe(0);
    expect(container.querySelector("[class*=hljs-]")).toBeNull();
  });

  it("leaves a block in an unknown language plain, with the classes colouring gave it before", async () => {
    const MarkdownView = await freshPage();
    const { container } = render(<MarkdownView text={"```cobolish\nMOVE A TO B\n```"} />);
    const code = container.querySelector("pre > code")!;
    expect(code.outerHTML).toBe(await colouredWithEveryGrammar(code));
    expect(code.outerHTML).toBe('<code class="hljs language-cobolish">MOVE A TO B\n</code>');
  });

  it.each([
    ["python", "```python\ndef fire(cone):\n    return cone * 2  # hotter\n```"],
    ["an alias in capitals", "```PY\nprint('kiln')\n```"],
    ["HTML with a script and a style sheet", "```html\n<style>p { color: red }</style>\n<script>let a = 1;</script>\n<p>hi</p>\n```"],
    ["Markdown holding HTML", "```md\n# Title <b>bold</b>\n```"],
    ["YAML holding a template", "```yaml\nname: <%= ENV['NAME'] %>\n```"],
    ["TypeScript with an HTML template", "```ts\nconst t: string = html`<p>${x}</p>`;\n```"],
  ])("draws %s plain at once, then coloured as before", async (_case, body) => {
    const MarkdownView = await freshPage();
    const { container } = render(<MarkdownView text={body} />);
    const code = container.querySelector("pre > code")!;
    const text = code.textContent;
    expect(code.classList.contains("hljs")).toBe(true);
    expect(code.children).toHaveLength(0);

    await vi.waitFor(() => expect(container.querySelector("pre > code [class^=hljs-]")).not.toBeNull());
    expect(colouringLoads).toBe(1);
    const coloured = container.querySelector("pre > code")!;
    expect(coloured.textContent).toBe(text);
    expect(coloured.outerHTML).toBe(await colouredWithEveryGrammar(coloured));
  });

  it("keeps the source offsets of the text around a block while it is coloured", async () => {
    const MarkdownView = await freshPage();
    const body = "Before the **kiln** log.\n\n```python\nx = 1\n```\n\nAfter it.";
    const highlights = [{ id: "h1", start: body.indexOf("kiln"), end: body.indexOf("kiln") + 4, color: "yellow", resolved: true }];
    const { container } = render(<MarkdownView text={body} entryId="t1" highlights={highlights} />);
    const spans = () => [...container.querySelectorAll("[data-so]")].map((s) => s.outerHTML);
    const plain = spans();
    expect(plain.length).toBeGreaterThan(0);
    await vi.waitFor(() => expect(container.querySelector("pre > code [class^=hljs-]")).not.toBeNull());
    expect(spans()).toEqual(plain);
    expect(container.querySelector("mark")?.textContent).toBe("kiln");
  });

  it("fetches a grammar once for many blocks, and only the grammars named", async () => {
    const MarkdownView = await freshPage();
    const { loadCodeColours } = await import("./codeColours");
    const { container } = render(
      <>
        <MarkdownView text={"```go\nfunc a() {}\n```"} />
        <MarkdownView text={"```golang\nfunc b() {}\n```"} />
      </>,
    );
    await vi.waitFor(() => expect(container.querySelectorAll("pre > code [class^=hljs-]").length).toBeGreaterThan(1));
    await act(() => loadCodeColours([]));
    expect(colouringLoads).toBe(1);
  });
});

describe("the table of code languages", () => {
  it("names every alias each grammar registers, and every language it embeds", async () => {
    const grammars = await allGrammars();
    for (const [name, grammar] of Object.entries(grammars)) {
      const definition = grammar(hljs);
      expect([...(definition.aliases ?? [])].sort(), name).toEqual([...codeLanguages[name].aliases].sort());
      const embedded = new Set<string>();
      const seen = new Set<object>();
      const walk = (mode: unknown) => {
        if (!mode || typeof mode !== "object" || seen.has(mode)) return;
        seen.add(mode);
        const sub = (mode as { subLanguage?: string | string[] }).subLanguage;
        for (const s of typeof sub === "string" ? [sub] : (sub ?? [])) embedded.add(s);
        for (const value of Object.values(mode)) walk(value);
      };
      walk(definition);
      const known = [...embedded].filter((s) => s in codeLanguages);
      for (const s of known) expect(grammarsFor(name), `${name} embeds ${s}`).toContain(s);
    }
  });

  it("finds a language by any of its names, in any case, and no other", () => {
    expect(codeLanguageNamed("C++")).toBe("cpp");
    expect(codeLanguageNamed("yml")).toBe("yaml");
    expect(codeLanguageNamed("constructor")).toBeUndefined();
    expect(codeLanguageNamed("graphql")).toBeUndefined();
  });
});
