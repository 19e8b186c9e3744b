// Page work in headless Chromium over the real page modules: building the thread tree of
// a 300-thread window and merging an older page into it, and one burst of 500
// `mor://changed` batches, which must end in a single plan; the context list of 2,000
// contexts in 100 folders and the Archive of 300 contexts and 5,000 tasks, rendered; the
// stream list of 100 and 300 roots with their threads, an older page and one refreshed thread;
// one fitting pass of the stream filter bar per change of its width; the context panel header
// of a context with many references, connections and sub-contexts; Reader mode on a
// 300-root window (reader_bench.ts); a keystroke in a 50,000-character note, a
// 1,000-note notebook drawn and its tree's rows;
// the Inbox of 500 tasks to depth 3, a reload after one change and the drop of a drag frame;
// the capture bar's switch rows for each keystroke over 1,000 to 4,000 contexts;
// the proposal panel of 40 sections drawn, and the bell's refresh when nothing changed;
// the tutorial's events from a batch of 500 changes and the guide's first render; the first
// render of a draft review of 60 sections and the line difference of 500 lines against 500.
// Builds a small entry (pages_bench_entry.ts) with Vite into a temporary folder, serves
// it the way the browser tests serve the pages (release policy), prints one JSON object.
// Run by hand: node bench/pages_bench.mjs   (needs chromium on PATH or MOR_CHROMIUM)
import { copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, "..");
const pagesDir = join(repo, "pages");
const fromPages = (file) => pathToFileURL(join(pagesDir, file)).href;

const { findChromium, paths } = await import(fromPages("e2e/harness.mjs"));
const { serveDist } = await import(fromPages("e2e/staticServer.mjs"));
const { chromium } = await import(fromPages("node_modules/playwright-core/index.mjs"));
const fromPackages = (name) => pathToFileURL(createRequire(join(pagesDir, "package.json")).resolve(name)).href;
const vite = await import(fromPackages("vite"));
// The page components are JSX; the bench's own files are not.
const { default: react } = await import(fromPackages("@vitejs/plugin-react"));
// The stream list is measured under the pages' own style sheet, which the utility framework builds.
const { default: tailwindcss } = await import(fromPackages("@tailwindcss/vite"));

const kTargets = { treeMs: 5, burstMainThreadMs: 50, listFirstMs: 100, listBareRatio: 2, summaryMs: 8, dragFrameMs: 2, archiveMs: 150, streamFirstMs: 150, streamPlainRatio: 4, olderPageFrameMs: 50, rowFlatness: 1.2, filterFitMs: 2, headerMs: 16, keystrokeMs: 1, readerArrowMs: 16, readerOrderMs: 5, readerTypeFrameMs: 50, readerOrderLinear: 1.5, keystrokeRatio: 1.5, notebookDrawnMs: 100, noteRowsMs: 5, noteRowsFlatness: 1.2, inboxFirstMs: 200, inboxPlainRatio: 4, inboxReloadMs: 50, inboxDropFrameMs: 4, switchKeystrokeMs: 5, proposalPanelMs: 100, noticesRefreshMs: 16, tutorialEventsMs: 1, guideFirstRenderMs: 50, draftReviewFirstMs: 150, lineDiff500Ms: 30 };

async function buildEntry(dir) {
  copyFileSync(join(here, "pages_bench_entry.ts"), join(dir, "entry.ts"));
  copyFileSync(join(here, "context_list_bench.ts"), join(dir, "context_list_bench.ts"));
  copyFileSync(join(here, "stream_view_bench.ts"), join(dir, "stream_view_bench.ts"));
  copyFileSync(join(here, "filter_bar_bench.ts"), join(dir, "filter_bar_bench.ts"));
  copyFileSync(join(here, "context_header_bench.ts"), join(dir, "context_header_bench.ts"));
  copyFileSync(join(here, "reader_bench.ts"), join(dir, "reader_bench.ts"));
  copyFileSync(join(here, "notebook_view_bench.ts"), join(dir, "notebook_view_bench.ts"));
  copyFileSync(join(here, "inbox_view_bench.ts"), join(dir, "inbox_view_bench.ts"));
  copyFileSync(join(here, "switch_rows_bench.ts"), join(dir, "switch_rows_bench.ts"));
  copyFileSync(join(here, "proposals_bench.ts"), join(dir, "proposals_bench.ts"));
  copyFileSync(join(here, "tutorial_guide_bench.ts"), join(dir, "tutorial_guide_bench.ts"));
  copyFileSync(join(here, "draft_review_bench.ts"), join(dir, "draft_review_bench.ts"));
  writeFileSync(
    join(dir, "index.html"),
    '<!doctype html><html><head><meta charset="utf-8"><title>bench</title>' +
      '<script type="module" src="./entry.ts"></script></head><body></body></html>\n',
  );
  await vite.build({
    configFile: false,
    root: dir,
    base: "/",
    logLevel: "warn",
    plugins: [react(), tailwindcss()],
    mode: "production",
    define: { "process.env.NODE_ENV": JSON.stringify("production") },
    resolve: {
      alias: {
        "@pages": join(pagesDir, "src"),
        // The bench's own files sit outside the pages and find React through them.
        react: join(pagesDir, "node_modules/react"),
        "react-dom": join(pagesDir, "node_modules/react-dom"),
      },
    },
    build: { outDir: join(dir, "dist"), emptyOutDir: true, minify: true },
  });
  return join(dir, "dist");
}

async function main() {
  const chromiumPath = findChromium();
  if (!chromiumPath) throw new Error("no chromium on PATH (or MOR_CHROMIUM)");
  const dir = mkdtempSync(join(tmpdir(), "pages-bench-"));
  let server;
  let browser;
  try {
    const dist = await buildEntry(dir);
    server = await serveDist({ dist, releasePolicy: readFileSync(paths.policy, "utf8").trim() });
    browser = await chromium.launch({
      executablePath: chromiumPath,
      headless: true,
      args: ["--disable-gpu", "--no-first-run", ...(process.getuid?.() === 0 ? ["--no-sandbox"] : [])],
    });
    const page = await browser.newPage();
    const errors = [];
    page.on("pageerror", (e) => errors.push(e.message));
    // The browser asks for a favicon on its own; anything else that fails shows as a page error.
    page.on("console", (m) => m.type() === "error" && !m.text().startsWith("Failed to load resource") && errors.push(m.text()));
    await page.goto(server.origin + "/index.html");
    await page.waitForFunction(() => window.__benchResults !== undefined, null, { timeout: 300_000 }).catch((e) => {
      throw new Error(errors.join("; ") || e.message);
    });
    const results = await page.evaluate(() => window.__benchResults);
    if (results.error || errors.length) throw new Error(results.error ?? errors.join("; "));
    const round = (n) => Math.round(n * 1000) / 1000;
    console.log(
      JSON.stringify(
        {
          thread_tree_300_ms: { median: round(results.tree.median), p95: round(results.tree.p95), target: kTargets.treeMs },
          window_merge_300_plus_100_ms: { median: round(results.merge.median), p95: round(results.merge.p95) },
          burst_500_batches: {
            plans: results.burst.plans,
            push_ms: round(results.burst.pushMs),
            plan_ms: round(results.burst.planMs),
            handle_ms: round(results.burst.handleMs),
            main_thread_ms: round(results.burst.mainThreadMs),
            target_ms: kTargets.burstMainThreadMs,
          },
          context_list_2000_in_100_folders_ms: {
            first_render: round(results.contextList.tree.median),
            bare_rows: round(results.contextList.bare.median),
            one_changed_summary: round(results.contextList.change.median),
            drag_frame: round(results.contextList.dragFrame.median),
            in_its_column: { median: round(results.contextList.inColumn.median), rows_drawn: results.contextList.inColumn.rows },
            closed_folders_in_its_column: {
              median: round(results.contextList.closedInColumn.median),
              rows_drawn: results.contextList.closedInColumn.rows,
            },
            rows_drawn_unbounded: results.contextList.tree.rows,
            targets: { first_render: kTargets.listFirstMs, ratio: kTargets.listBareRatio, summary: kTargets.summaryMs, drag_frame: kTargets.dragFrameMs },
          },
          archive_300_contexts_5000_tasks_ms: {
            median: round(results.archive.render.median),
            rows_drawn: results.archive.render.rows,
            every_row_drawn: { median: round(results.archive.before.median), rows_drawn: results.archive.before.rows },
            target: kTargets.archiveMs,
          },
          stream_first_render_100_roots_ms: { value: round(results.stream.first100), target: kTargets.streamFirstMs },
          stream_plain_rows_100_ms: round(results.stream.plain100),
          stream_per_row_ms: { roots_100: round(results.stream.perRow100), roots_300: round(results.stream.perRow300) },
          stream_older_page_frame_ms: {
            value: round(results.stream.olderPageMs),
            frames_over_50_ms: results.stream.olderPageLongFrames,
            items_drawn_after: results.stream.olderPageItemsDrawn,
            top_item_moved_px: results.stream.olderPagePlaceMovedPx,
            at_the_window_limit: {
              value: round(results.stream.olderPageAtLimitMs),
              frames_over_50_ms: results.stream.olderPageAtLimitLongFrames,
              items_drawn_after: results.stream.olderPageAtLimitItemsDrawn,
              merge_frame_median: round(results.stream.olderPageAtLimitMergeFrameMs),
            },
            target: kTargets.olderPageFrameMs,
          },
          stream_refresh_one_thread: { ms: round(results.stream.refreshMs), rows_changed: results.stream.refreshedRows },
          filter_bar_fitting_pass_ms: {
            median: round(results.filterBar.median),
            p95: round(results.filterBar.p95),
            buttons_kept: results.filterBar.fits,
            target: kTargets.filterFitMs,
          },
          context_header_300_refs_200_links_100_children: {
            first_render_ms: round(results.header.firstRenderMs),
            equal_head_inputs_redrawn: `${results.header.redrawnInputs} of ${results.header.inputs}`,
            title_keystroke_ms: round(results.header.keystrokeMs),
            plain_input_keystroke_ms: round(results.header.plainKeystrokeMs),
            targets: { first_render: kTargets.headerMs, keystroke: kTargets.keystrokeMs },
          },
          reader_arrow_to_focus_ms: { median: round(results.reader.arrowMs), p95: round(results.reader.arrowP95), target: kTargets.readerArrowMs },
          reader_order_rebuild_300_roots_ms: { value: round(results.reader.orderRebuildMs), target: kTargets.readerOrderMs },
          reader_order_per_row_us: { roots_100: round(results.reader.orderPerRow100), roots_300: round(results.reader.orderPerRow300) },
          reader_ten_arrow_right: {
            longest_frame_ms: round(results.reader.typeFrameMs),
            commands: results.reader.typeCommands,
            in_order: results.reader.typeInOrder,
            target_frame_ms: kTargets.readerTypeFrameMs,
          },
          note_keystroke_50000_chars_ms: {
            note: round(results.notebook.keystrokeMs),
            bare_text_area: round(results.notebook.bareKeystrokeMs),
            target_ratio: kTargets.keystrokeRatio,
          },
          notebook_1000_notes_drawn_ms: { value: round(results.notebook.drawn1000Ms), target: kTargets.notebookDrawnMs },
          note_rows_ms: {
            notes_1000: round(results.notebook.rows1000Ms),
            notes_10000: round(results.notebook.rows10000Ms),
            target_10000: kTargets.noteRowsMs,
          },
          inbox_500_tasks_depth_3_ms: {
            first_render: round(results.inbox.first500),
            plain_rows: round(results.inbox.plain500),
            longest_task: round(results.inbox.longestTaskMs),
            rows_drawn: { tasks_250: results.inbox.rowsDrawn250, tasks_500: results.inbox.rowsDrawn500 },
            first_render_250: round(results.inbox.first250),
            reload_after_one_change: round(results.inbox.reloadMs),
            drop_frame: round(results.inbox.dropFrameMs),
            targets: {
              first_render: kTargets.inboxFirstMs,
              ratio: kTargets.inboxPlainRatio,
              reload: kTargets.inboxReloadMs,
              drop_frame: kTargets.inboxDropFrameMs,
            },
          },
          switch_rows_per_keystroke_ms: {
            contexts_1000: round(results.switchRows.contexts1000),
            contexts_2000: round(results.switchRows.contexts2000),
            contexts_4000: round(results.switchRows.contexts4000),
            target_2000: kTargets.switchKeystrokeMs,
          },
          proposal_panel_40_sections_first_render_ms: {
            value: round(results.proposals.panel.ms),
            sections_drawn: results.proposals.panel.sections,
            target: kTargets.proposalPanelMs,
          },
          notices_refresh_200_notices_500_counts_unchanged_ms: {
            value: round(results.proposals.refresh.ms),
            lists_kept: results.proposals.refresh.kept,
            target: kTargets.noticesRefreshMs,
          },
          tutorial_ms: {
            events_from_500_changes: round(results.tutorial.events500Ms),
            guide_first_render: round(results.tutorial.firstRenderMs),
            targets: { events: kTargets.tutorialEventsMs, first_render: kTargets.guideFirstRenderMs },
          },
          draft_review_60_sections_first_render_ms: { value: round(results.draftReview.firstRender60), target: kTargets.draftReviewFirstMs },
          line_diff_500_lines_ms: { value: round(results.draftReview.diff500), target: kTargets.lineDiff500Ms },
          met: {
            proposal_panel_first_render: results.proposals.panel.ms < kTargets.proposalPanelMs && results.proposals.panel.sections === 40,
            notices_refresh_unchanged: results.proposals.refresh.ms < kTargets.noticesRefreshMs && results.proposals.refresh.kept,
            draft_review_first_render: results.draftReview.firstRender60 < kTargets.draftReviewFirstMs,
            line_diff_500: results.draftReview.diff500 < kTargets.lineDiff500Ms,
            filter_bar_fitting_pass: results.filterBar.median < kTargets.filterFitMs,
            reader_arrow: results.reader.arrowMs < kTargets.readerArrowMs && results.reader.focusedAfter !== null,
            reader_order_rebuild: results.reader.orderRebuildMs < kTargets.readerOrderMs,
            reader_order_linear: results.reader.orderPerRow300 <= kTargets.readerOrderLinear * results.reader.orderPerRow100,
            reader_ten_presses: results.reader.typeInOrder && results.reader.typeFrameMs < kTargets.readerTypeFrameMs,
            note_keystroke: results.notebook.keystrokeMs <= kTargets.keystrokeRatio * results.notebook.bareKeystrokeMs,
            notebook_drawn: results.notebook.drawn1000Ms < kTargets.notebookDrawnMs,
            note_rows: results.notebook.rows10000Ms < kTargets.noteRowsMs,
            note_rows_linear: results.notebook.rows10000Ms / 10_000 <= kTargets.noteRowsFlatness * (results.notebook.rows1000Ms / 1000),
            switch_rows_keystroke: results.switchRows.contexts2000 < kTargets.switchKeystrokeMs,
            // Linear: twice the contexts cost at most about twice the time.
            switch_rows_linear: results.switchRows.contexts4000 <= 2.5 * results.switchRows.contexts2000,
            stream_first_render: results.stream.first100 < kTargets.streamFirstMs,
            stream_against_plain: results.stream.first100 <= kTargets.streamPlainRatio * results.stream.plain100,
            stream_older_page:
              results.stream.olderPageMs < kTargets.olderPageFrameMs &&
              results.stream.olderPageAtLimitMs < kTargets.olderPageFrameMs &&
              results.stream.olderPagePlaceMovedPx !== null && results.stream.olderPagePlaceMovedPx <= 1,
            stream_rows_flat: results.stream.perRow300 <= kTargets.rowFlatness * results.stream.perRow100,
            stream_refresh_one_thread:
              results.stream.refreshedRows.length > 0 && results.stream.refreshedRows.every((id) => id.startsWith("s150")),
            thread_tree: results.tree.median < kTargets.treeMs,
            burst_one_plan: results.burst.plans === 1,
            burst_time: results.burst.mainThreadMs < kTargets.burstMainThreadMs,
            context_list_first_render:
              results.contextList.tree.median < kTargets.listFirstMs &&
              results.contextList.tree.median <= kTargets.listBareRatio * results.contextList.bare.median,
            context_list_summary: results.contextList.change.median < kTargets.summaryMs,
            context_list_drag_frame: results.contextList.dragFrame.median < kTargets.dragFrameMs,
            archive_render: results.archive.render.median < kTargets.archiveMs,
            context_header_render: results.header.firstRenderMs < kTargets.headerMs,
            context_header_equal_head: results.header.redrawnInputs === 0,
            context_header_keystroke: results.header.keystrokeMs < kTargets.keystrokeMs,
            inbox_first_render:
              results.inbox.first500 < kTargets.inboxFirstMs &&
              results.inbox.longestTaskMs < kTargets.inboxFirstMs &&
              results.inbox.first500 <= kTargets.inboxPlainRatio * results.inbox.plain500,
            inbox_reload: results.inbox.reloadMs < kTargets.inboxReloadMs,
            inbox_drop_frame: results.inbox.dropFrameMs < kTargets.inboxDropFrameMs,
            // The cost per task does not grow with the list: the first render of 500 against 250.
            inbox_rows_linear: results.inbox.first500 / 500 <= (kTargets.rowFlatness * results.inbox.first250) / 250,
            tutorial_events: results.tutorial.events500Ms < kTargets.tutorialEventsMs,
            guide_first_render: results.tutorial.firstRenderMs < kTargets.guideFirstRenderMs,
          },
        },
        null,
        2,
      ),
    );
  } finally {
    await browser?.close().catch(() => {});
    await server?.close();
    rmSync(dir, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(`pages bench failed: ${e.message ?? e}`);
  process.exit(1);
});
