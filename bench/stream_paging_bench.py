"""Paging up the stream in the real moraine under Xvfb: a context of 1,000 thoughts
is seeded through the command host, the program opens it at the newest thought,
and the page scrolls up step by step, as a reader would, until the oldest thought
is drawn; every older page loads on the way. The page notes the time between
consecutive animation frames the whole while: a gap is a frame the page could not
draw in time. Prints one JSON object: the longest frame, how many frames took over
50 ms, the median of those and the time spent in them, and how many older pages
came in; and the same of two seconds of scrolling where nothing loads, the floor
the program's drawing sets under Xvfb. Never fails on a target. Like
desktop_bench.py it runs itself again inside a session bus of its own, so that
nothing but the JSON reaches standard output.
Run: python3 bench/stream_paging_bench.py build/bin/moraine build/bin/moraine-host"""
import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "app", "shell", "smoke"))
if len(sys.argv) == 3:
    # The smoke suite's helpers find the programs through its own variables.
    os.environ.setdefault("MOR_SMOKE_MORAINE", os.path.abspath(sys.argv[1]))
    os.environ.setdefault("MOR_SMOKE_HOST", os.path.abspath(sys.argv[2]))
from desktop import Desktop, free_display  # noqa: E402
from desktop_bench import run_in_own_session  # noqa: E402
from smoke_test import host_replies, make_vault  # noqa: E402
from webdriver import Driver  # noqa: E402

kThoughts = 1000
kFrameTargetMs = 50


def body_of(i):
    """Thought texts as people write them: plain lines, some Markdown, a link now and then."""
    return [
        "Plain note number %d about the orchard and the pruning schedule for next week." % i,
        "**Decided**: move the *pear* trees to row %d.\n\n- water twice\n- mulch once" % i,
        "See https://example.test/notes/%d for the soil test, and ask about `ph %d`." % (i, i),
        "Line one of note %d\nline two, kept as typed." % i,
    ][i % 4]


def seed(data):
    make_vault(data)
    context = host_replies(data, [("context_create", {"input": {"title": "Orchard journal"}})])[0]
    calls = [("context_switch", {"to": context["id"]})]
    for i in range(kThoughts):
        kind = "question" if i % 10 == 3 else "action" if i % 10 == 7 else "thought"
        calls.append(("entry_add", {"input": {"context_id": context["id"], "kind": kind, "body": body_of(i),
                                              "parent_id": None}}))
    host_replies(data, calls)
    return context["id"]


# Scrolls the stream a screen's third down and up again, frame after frame, for two
# seconds near the newest thought, where nothing loads: the frames scrolling alone costs.
kScrollInPlace = """
const [contextId, done] = arguments;
const box = document.querySelector(`[data-stream-list="${contextId}"]`);
const gaps = [];
let last = performance.now();
const started = last;
let down = false;
const step = (now) => {
  gaps.push(now - last);
  last = now;
  box.scrollTop += (down ? 1 : -1) * box.clientHeight / 3;
  down = !down;
  if (now - started > 2000) done(gaps);
  else requestAnimationFrame(step);
};
requestAnimationFrame(step);
"""

# Scrolls the stream up a screen's third per frame until the oldest thought is drawn
# and no older page is left, noting every gap between frames; answers with the gaps.
kScrollUp = """
const [contextId, oldest, done] = arguments;
const box = document.querySelector(`[data-stream-list="${contextId}"]`);
const gaps = [];
// Each older page shows the loading line while it comes.
let loads = 0;
new MutationObserver((records) => {
  for (const r of records)
    for (const n of r.addedNodes) if (n.nodeName === "P" && n.textContent === "Loading earlier notes…") loads++;
}).observe(box, { childList: true });
let last = performance.now();
const started = last;
let settledSince = 0;
let settledKey = null;
const step = (now) => {
  gaps.push(now - last);
  last = now;
  box.scrollTop = Math.max(0, box.scrollTop - box.clientHeight / 3);
  // At the top with the same first item for a second: no older page is coming.
  const first = box.querySelector("[data-item-key]");
  const key = first && box.scrollTop === 0 ? first.getAttribute("data-item-key") : null;
  if (key === null || key !== settledKey) [settledKey, settledSince] = [key, now];
  if ((key !== null && now - settledSince > 1000) || now - started > 25000) {
    done({ gaps, loads, reachedOldest: box.textContent.includes(oldest),
           drawn: box.querySelectorAll("[data-item-key]").length });
    return;
  }
  requestAnimationFrame(step);
};
requestAnimationFrame(step);
"""


def main():
    out = os.fdopen(int(os.environ["MOR_BENCH_JSON_FD"]), "w")
    sys.stdout = sys.stderr
    moraine = os.path.abspath(sys.argv[1])
    # A display of its own that nothing holds, as desktop_bench.py takes.
    desktop = Desktop(display=free_display())
    try:
        data = desktop.data_dir("paging")
        context_id = seed(data)
        driver = Driver(desktop.env(data))
        try:
            driver.start(moraine)
            driver.wait_for("return document.querySelectorAll('[data-stream-list=\"%s\"] [data-item-key]').length > 0"
                            % context_id, timeout=60)
            # The newest page drawn and settled before the reading starts.
            time.sleep(2)
            in_place = driver.async_script(kScrollInPlace, context_id)[1:]
            result = driver.async_script(kScrollUp, context_id, body_of(0))
            driver.stop()
        finally:
            driver.close()
    finally:
        desktop.close()
    # The first gap runs from the script's start to the first frame: not a frame of the page.
    gaps = result["gaps"][1:]
    # How long the long frames are, not only how many: a frame cut from 120 to 80 ms still counts once.
    long_gaps = sorted(g for g in gaps if g > kFrameTargetMs)
    print(json.dumps({
        "stream_paging_1000_thoughts": {
            "frames": len(gaps),
            "longest_frame_ms": round(max(gaps, default=0), 1),
            "frames_over_50_ms": len(long_gaps),
            "median_frame_over_50_ms": round(long_gaps[len(long_gaps) // 2], 1) if long_gaps else 0,
            "ms_in_frames_over_50_ms": round(sum(long_gaps)),
            "older_pages_loaded": result["loads"],
            "reached_the_oldest": result["reachedOldest"],
            "items_drawn_at_end": result["drawn"],
            "target_ms": kFrameTargetMs,
        },
        "stream_scrolling_in_place_2_s": {
            "frames": len(in_place),
            "longest_frame_ms": round(max(in_place, default=0), 1),
            "frames_over_50_ms": sum(1 for g in in_place if g > kFrameTargetMs),
        },
        "met": {"stream_paging_frames": max(gaps, default=0) < kFrameTargetMs},
    }, indent=2), file=out)
    out.close()


if __name__ == "__main__":
    if "MOR_BENCH_JSON_FD" not in os.environ:
        sys.exit(run_in_own_session(__file__))
    main()
