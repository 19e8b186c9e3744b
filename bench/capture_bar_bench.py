"""The capture bar in the real moraine under Xvfb, driven through WebKitGTK's
WebDriver: from a page's bar_show to the bar's text area focused and drawn
(the bar's page stays loaded between showings), and from Enter to the line
"Saved to ..." drawn for a typed thought. Both are measured inside the pages
on the shared clock (performance.timeOrigin + now), so the driver's own round
trips count for nothing.
Run: dbus-run-session -- python3 bench/capture_bar_bench.py build/bin/moraine
Prints one JSON object on standard output; never fails on a target."""
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "app", "shell", "smoke"))
from desktop import Desktop  # noqa: E402
from webdriver import Driver  # noqa: E402

HOST = os.environ.get("MOR_BENCH_HOST", "build/bin/moraine-host")

# In the bar: notes when the text area next takes the focus and two frames later (drawn).
WATCH_FOCUS = """
window.__benchShown = null;
const area = document.querySelector('[data-capture-bar] textarea');
area.blur();
area.addEventListener('focus', () => requestAnimationFrame(() => requestAnimationFrame(() => {
  window.__benchShown = performance.timeOrigin + performance.now();
})), { once: true });
return true;"""

# In the bar: notes when Enter goes down and when the saved line for `text` is drawn.
WATCH_SAVE = """
const text = arguments[0];
window.__benchSave = null;
const started = { at: null };  // the listener stays: one per run, each noting only its first Enter
document.addEventListener('keydown', (e) => {
  if (e.key === 'Enter' && started.at === null) started.at = performance.timeOrigin + performance.now();
}, { capture: true });
const seen = new MutationObserver(() => {
  const line = document.querySelector('[data-value=saved-line]');
  if (!line || !line.textContent.includes(text)) return;
  seen.disconnect();
  requestAnimationFrame(() => { window.__benchSave = performance.timeOrigin + performance.now() - started.at; });
});
seen.observe(document.body, { subtree: true, childList: true, characterData: true });
return true;"""


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * p))]


def summary(values, target):
    return {"median": round(percentile(values, 0.5), 2), "p95": round(percentile(values, 0.95), 2),
            "runs": len(values), "target_p95": target}


def host_call(data, cmd, args):
    """One call of the command host on the data folder; gives its answer."""
    line = json.dumps({"id": 1, "cmd": cmd, "args": args}) + "\n"
    out = subprocess.run([HOST, "--data-dir", data], input=line, text=True, check=True, capture_output=True,
                         env={"PATH": os.environ.get("PATH", ""), "HOME": data}).stdout
    replies = [json.loads(line) for line in out.splitlines()]
    return next(r for r in replies if r.get("id") == 1 and "event" not in r)["ok"]


def seed(data):
    """A context made active, so typed text is saved into it."""
    context = host_call(data, "context_create", {"input": {"title": "Bench context"}})
    host_call(data, "context_switch", {"to": context["id"]})


def main(moraine, runs=30):
    desktop = Desktop()
    data = desktop.data_dir("bench")
    seed(data)
    driver = Driver(desktop.env(data))
    shown, saved = [], []
    try:
        driver.start(moraine)
        driver.wait_for("return document.readyState === 'complete' && !!window.__morBridge")
        main_window = driver.current_window()
        show = ("const done = arguments[0];"
                "window.__benchAsked = performance.timeOrigin + performance.now();"
                "window.__morBridge.invoke('bar_show', {mode: 'capture'}).then(() => done(window.__benchAsked),"
                " () => done(window.__benchAsked));")
        driver.async_script(show)
        if not desktop.wait_for_window("^Command bar$", timeout=10):
            raise RuntimeError("the bar did not show")
        bar = [h for h in driver.window_handles() if h != main_window][0]
        driver.switch_to_window(bar)
        driver.wait_for("return document.readyState === 'complete' && !!document.querySelector('[data-capture-bar]')")
        for i in range(runs + 3):
            driver.script("window.__morBridge.invoke('capture_window_hide', {}); return true;")
            time.sleep(0.3)
            driver.script(WATCH_FOCUS)
            driver.switch_to_window(main_window)
            asked = driver.async_script(show)
            driver.switch_to_window(bar)
            at = driver.wait_for("return window.__benchShown", timeout=10)
            if i >= 3:
                shown.append(at - asked)
        for i in range(runs + 3):
            text = "bench note %d" % i
            driver.script(WATCH_SAVE, text)
            driver.keys(text, ("Enter",))
            ms = driver.wait_for("return window.__benchSave", timeout=10)
            if i >= 3:
                saved.append(ms)
        driver.switch_to_window(main_window)
        driver.stop()
    finally:
        driver.close()
        desktop.close()
    print(json.dumps({
        "bar_show_to_focused_drawn_text_area_ms": summary(shown, 100),
        "enter_to_saved_line_drawn_ms": summary(saved, 50),
    }, indent=2))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build/bin/moraine")
