"""An older page of the stream loading in the real moraine under Xvfb: a context of
400 thoughts opens at its newest 100; the list is scrolled to its top, and the
longest gap between two animation frames while the older page arrives and is
drawn is the longest frame (target: none over 50 ms). WebKitGTK has no long-task
timing, so frames are timed from the page's own animation-frame callbacks.
Run: python3 bench/stream_desktop_bench.py build/bin/moraine build/bin/moraine-host
It runs itself again inside a session bus of its own, prints one JSON object on
standard output, and never fails on a target."""
import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "app", "shell", "smoke"))
import host_calls  # noqa: E402
from desktop import Desktop  # noqa: E402
from webdriver import Driver  # noqa: E402
from desktop_bench import run_in_own_session  # noqa: E402

ROOTS = 400
TARGET_MS = 50

MEASURE = """
const done = arguments[arguments.length - 1];
const box = document.querySelector('[data-stream-list]');
const first = () => box.querySelector('[data-item-key]')?.getAttribute('data-item-key');
const before = first();
let last = performance.now(), longest = 0, running = true;
const tick = (now) => { longest = Math.max(longest, now - last); last = now; if (running) requestAnimationFrame(tick); };
requestAnimationFrame((now) => { last = now; requestAnimationFrame(tick); });
setTimeout(() => { box.scrollTop = 0; }, 100);
const began = performance.now();
const wait = () => {
  if (first() !== before) setTimeout(() => { running = false; done({loaded: true, longest, ms: performance.now() - began}); }, 600);
  else if (performance.now() - began > 15000) { running = false; done({loaded: false, longest, ms: 0}); }
  else setTimeout(wait, 20);
};
setTimeout(wait, 120);
"""


def seed(host, data_dir):
    host_calls.make_vault(host, data_dir)
    context = host_calls.host_replies(host, data_dir, [("context_create", {"input": {"title": "Scree slope log"}})])[0]
    calls = [("context_switch", {"to": context["id"]})]
    for i in range(ROOTS):
        calls.append(("entry_add", {"input": {
            "context_id": context["id"], "kind": "question" if i % 5 == 0 else "thought",
            "body": "Scree reading %d: **loose** blocks below the ledge, see notes" % i, "parent_id": None}}))
    host_calls.host_replies(host, data_dir, calls)


def main(moraine, host):
    out = os.fdopen(int(os.environ["MOR_BENCH_JSON_FD"]), "w")
    desktop = Desktop()
    result = {}
    try:
        with tempfile.TemporaryDirectory(prefix="stream-bench-") as data:
            seed(host, data)
            driver = Driver(desktop.env(data))
            try:
                driver.start(moraine)
                driver.wait_for("return document.querySelectorAll('[data-stream-list] [data-item-key]').length >= 100",
                                timeout=60)
                result = driver.async_script(MEASURE)
                driver.stop()
            finally:
                driver.close()
    finally:
        desktop.close()
    out.write(json.dumps({
        "older_page_in_the_real_program": {
            "loaded": result.get("loaded", False),
            "longest_frame_ms": round(result.get("longest", 0), 1),
            "load_and_draw_ms": round(result.get("ms", 0), 1),
            "target_ms": TARGET_MS,
            "met": bool(result.get("loaded")) and result.get("longest", 1e9) <= TARGET_MS,
        },
    }, indent=2) + "\n")
    out.flush()


if __name__ == "__main__":
    if "MOR_BENCH_JSON_FD" not in os.environ:
        sys.exit(run_in_own_session(__file__))
    args = sys.argv[1:]
    main(args[0] if args else "build/bin/moraine", args[1] if len(args) > 1 else "build/bin/moraine-host")
