"""Smoke tests of the real moraine under Xvfb: start-up rules, the pages under
their policy, the bridge, events, page storage, and a screenshot.
Run inside a private session bus: dbus-run-session -- python3 smoke_test.py"""
import base64
import http.server
import json
import os
import re
import sqlite3
import stat
import struct
import subprocess
import sys
import threading
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(__file__))
import host_calls  # noqa: E402
from desktop import Desktop  # noqa: E402
from test_keyring import TestKeyring  # noqa: E402
from webdriver import Driver  # noqa: E402

MORAINE = os.environ["MOR_SMOKE_MORAINE"]
HOST = os.environ["MOR_SMOKE_HOST"]
DRAG_SOURCE = os.environ.get("MOR_SMOKE_DRAG_SOURCE")
ARTIFACTS = os.environ.get("MOR_SMOKE_ARTIFACTS", "build/test-artifacts")
FIXTURES = os.path.join(os.path.dirname(__file__), "fixtures")


def make_vault(data_dir):
    return host_calls.make_vault(HOST, data_dir)


def host_replies(data_dir, calls):
    return host_calls.host_replies(HOST, data_dir, calls)


def work_sessions(data_dir):
    """Each work session's mode and state, with how many of its intervals are still open."""
    with sqlite3.connect(os.path.join(data_dir, "vault", "moraine.db")) as conn:
        return conn.execute("SELECT mode, state, (SELECT count(*) FROM work_intervals WHERE ended_at IS NULL) "
                            "FROM work_sessions").fetchall()


def vault_with_active_context(data_dir, title):
    """A vault whose one context, titled `title`, is the active one; gives the context."""
    make_vault(data_dir)
    context = host_replies(data_dir, [("context_create", {"input": {"title": title}})])[0]
    host_replies(data_dir, [("context_switch", {"to": context["id"]})])
    return context


def write_png(path, width, height, rgb):
    """A small opaque PNG of one colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def host_put_blob(data_dir, path):
    """Stores a file in the vault's file store through the command host; its reply (sha256, size)."""
    with open(path, "rb") as f:
        line = json.dumps({"id": 0, "cmd": "blob_put", "bytes_b64": base64.b64encode(f.read()).decode()}) + "\n"
    out = subprocess.run([HOST, "--data-dir", data_dir], input=line, text=True, check=True, capture_output=True,
                         env={"PATH": os.environ.get("PATH", ""), "HOME": data_dir}).stdout
    return next(json.loads(l)["ok"] for l in out.splitlines() if json.loads(l).get("id") == 0)


def member_order(value):
    """Every object's member names in the order they were written, nested objects with their member."""
    if isinstance(value, dict):
        return [(name, member_order(member)) for name, member in value.items()]
    if isinstance(value, list):
        return [member_order(item) for item in value]
    return None


def web_server():
    """A local web server that notes every address asked of it."""
    asked = []

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            asked.append(self.path)
            body = b"<!doctype html><title>Elsewhere</title><p>a page that is not the app's"
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, asked


def fake_provider():
    """The scriptable stand-in AI provider on 127.0.0.1 (ai/testing/fake_provider.py); gives it and its address."""
    script = os.path.join(os.path.dirname(__file__), "..", "..", "..", "ai", "testing", "fake_provider.py")
    proc = subprocess.Popen(["python3", script], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    port = json.loads(proc.stdout.readline())["port"]
    return proc, "http://127.0.0.1:%d" % port


def provider_call(proc, command):
    proc.stdin.write(json.dumps(command) + "\n")
    proc.stdin.flush()
    return json.loads(proc.stdout.readline())


def sse_piece(content):
    return "data: " + json.dumps({"model": "model-a", "choices": [{"index": 0, "delta": {"content": content}}]}) + "\n\n"


# Writes a small PNG picture to the path it is given.
TINY_PNG_SCRIPT = """
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
rows = b''.join(b'\\x00' + bytes([200, 120, 40]) * 16 for _ in range(16))
png = b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 16, 16, 8, 2, 0, 0, 0))
png += chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b'')
open(sys.argv[1], 'wb').write(png)
"""


def wait_for_line(path, text, timeout=30):
    deadline = time.time() + timeout
    while time.time() < deadline:
        with open(path, encoding="utf-8", errors="replace") as f:
            if text in f.read():
                return True
        time.sleep(0.2)
    return False


def snapshot(driver, name, timeout=45):
    """A picture for people to look at: one that a loaded machine is slow to draw fails nothing."""
    try:
        driver.screenshot(os.path.join(ARTIFACTS, name), timeout=timeout)
    except OSError as e:
        print("no screenshot: %s" % e, file=sys.stderr)


def painted(driver):
    """Waits until the page has drawn two more frames, so that a screenshot shows what the script just saw."""
    driver.async_script("const done = arguments[arguments.length - 1];"
                        " requestAnimationFrame(() => requestAnimationFrame(() => done(true)));")


class Smoke(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()
        os.makedirs(ARTIFACTS, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()

    def setUp(self):
        # A program a WebDriver session ended may still be closing its windows.
        deadline = time.time() + 15
        while time.time() < deadline and (self.desktop.windows_named("^Moraine$") or
                                          self.desktop.windows_named("^Command bar$")):
            time.sleep(0.2)

    def start(self, data_dir, *args, **env):
        return subprocess.Popen([MORAINE, *args], env=self.desktop.env(data_dir, **env),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def stop(self, proc):
        if proc.poll() is None:
            proc.kill()
        return proc.communicate(timeout=30)

    def expect_fatal(self, data_dir, text):
        proc = self.start(data_dir)
        windows = self.desktop.wait_for_window("Moraine can't open your data")
        self.assertTrue(windows, "the fatal dialog did not appear")
        self.desktop.press_enter_in(windows[0])
        out, err = proc.communicate(timeout=30)
        self.assertEqual(proc.returncode, 1, err)
        self.assertIn("[moraine] could not open the vault: " + text, err)

    def test_a_vault_too_new_shows_the_fatal_dialog(self):
        data = self.desktop.data_dir("too-new")
        db = make_vault(data)
        with sqlite3.connect(db) as conn:
            conn.execute("PRAGMA user_version = 28")
        self.expect_fatal(data, "this vault was created by a newer version of Moraine (it uses database version 28")

    def test_a_tutorial_vault_in_the_users_folder_is_refused(self):
        data = self.desktop.data_dir("tutorial-in-user")
        db = make_vault(data)
        with sqlite3.connect(db) as conn:
            conn.execute("INSERT INTO app_meta(key, value) VALUES ('environment', 'tutorial'), ('tutorial_seed', '3')")
        self.expect_fatal(data, "This folder holds the tutorial's example data, not your own. Nothing was changed.")

    def test_the_ai_base_override_must_be_loopback(self):
        data = self.desktop.data_dir("ai-base")
        proc = self.start(data, MOR_AI_BASE_URL="http://localhost:8080")
        out, err = proc.communicate(timeout=60)
        self.assertEqual(proc.returncode, 1)
        self.assertIn("error while building Moraine: a stand-in provider is http://127.0.0.1:<port> and nothing else, "
                      "not 'http://localhost:8080'", err)
        proc = self.start(data, MOR_AI_BASE_URL="http://127.0.0.1:8080")
        self.assertTrue(self.desktop.wait_for_window("^Moraine$"), "an accepted override should start")
        self.stop(proc)

    def test_hidden_then_a_second_start_brings_the_window_forward(self):
        data = self.desktop.data_dir("hidden")
        first = self.start(data, "--hidden", MOR_SINGLE_INSTANCE="1")
        time.sleep(3)
        self.assertEqual(self.desktop.windows_named("^Moraine$"), [], "--hidden must show no window")
        second = self.start(data, MOR_SINGLE_INSTANCE="1")
        second.communicate(timeout=30)
        self.assertEqual(second.returncode, 0)
        self.assertTrue(self.desktop.wait_for_window("^Moraine$"), "the first instance should come forward")
        self.assertIsNone(first.poll())
        self.stop(first)

    def start_main_window(self, driver):
        """Starts moraine under the driver; gives the ids of its main window once its page is ready."""
        # Windows of earlier tests' programs may still be closing: watch only ours.
        before = set(self.desktop.windows_named("^Moraine$"))
        driver.start(MORAINE)
        driver.wait_for("return document.readyState === 'complete' && !!window.__morBridge")
        deadline = time.time() + 30
        ours = set()
        while not ours and time.time() < deadline:
            ours = set(self.desktop.windows_named("^Moraine$")) - before
            time.sleep(0.2)
        self.assertTrue(ours, "the main window shows")
        return ours

    def test_the_main_page_drives_its_own_window(self):
        # A tray host: only there does closing the main window hide it.
        watcher = subprocess.Popen(["status-notifier-watcher"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        data = self.desktop.data_dir("window-ops")
        driver = Driver(self.desktop.env(data))
        try:
            ours = self.start_main_window(driver)
            self.tray_menu()  # registered with the host
            self.assertEqual(self.startup_label(driver, "moraine-settings-tray.png"),
                             "Launch at login, quietly in the tray")
            wide = driver.script("return document.documentElement.clientWidth")
            driver.async_script("const done = arguments[arguments.length - 1];"
                                "window.__morBridge.shell.setZoom(2).then(() => done(true));")
            self.assertLess(driver.wait_for("return document.documentElement.clientWidth < %d && "
                                            "document.documentElement.clientWidth" % wide), wide)
            hidden = driver.async_script(
                "const done = arguments[arguments.length - 1];"
                "window.__morBridge.listen('mor://main-hidden', (p) => done(p === null));"
                "window.__morBridge.shell.close();")
            self.assertTrue(hidden)
            deadline = time.time() + 10
            while ours & set(self.desktop.windows_named("^Moraine$")) and time.time() < deadline:
                time.sleep(0.2)
            self.assertEqual(ours & set(self.desktop.windows_named("^Moraine$")), set(), "closing hides the main window")
            self.assertTrue(self.program_runs(driver), "the program stays in the tray")
            driver.stop()
        finally:
            driver.close()
            watcher.kill()
            watcher.wait()

    def startup_label(self, driver, picture):
        """Opens Settings with Ctrl+, and gives the launch-at-login box's label once the view is loaded; closes it again."""
        driver.script("document.dispatchEvent(new KeyboardEvent('keydown', "
                      "{key: ',', code: 'Comma', ctrlKey: true, bubbles: true})); return true;")
        label = driver.wait_for("const box = document.querySelector('[role=dialog] [data-section=startup] "
                                "input[type=checkbox]');"
                                "if (!box || box.disabled) return null;"
                                "box.scrollIntoView({block: 'center'}); return box.closest('label').textContent;")
        snapshot(driver, picture)
        driver.script("document.querySelector('[role=dialog]').dispatchEvent(new KeyboardEvent('keydown', "
                      "{key: 'Escape', code: 'Escape', bubbles: true})); return true;")
        driver.wait_for("return !document.querySelector('[role=dialog]')")
        return label

    def test_the_ai_connections_section_shows_in_settings(self):
        data = self.desktop.data_dir("ai-section")
        # The connections view looks up keys: in a keyring of the test's own.
        with TestKeyring() as keyring:
            driver = Driver(self.desktop.env(data, DBUS_SESSION_BUS_ADDRESS=keyring.address))
            try:
                self.start_main_window(driver)
                driver.script("document.dispatchEvent(new KeyboardEvent('keydown', "
                              "{key: ',', code: 'Comma', ctrlKey: true, bubbles: true})); return true;")
                add = ("return [...document.querySelectorAll('[role=dialog] [data-section=ai-connections] button')]"
                       ".find((b) => b.textContent === 'Add LM Studio connection') || null;")
                driver.wait_for(add)
                driver.script(add.replace("return ", "const b = ", 1) + " b.click(); return true;")
                name = driver.wait_for("const e = document.querySelector('[data-section=ai-connections] [data-connection]');"
                                       "if (!e) return null; e.scrollIntoView({block: 'start'});"
                                       "return e.querySelector('input[aria-label=\"Connection name\"]').value;")
                self.assertEqual(name, "LM Studio")
                line = driver.wait_for("const e = document.querySelector('[data-connection]');"
                                       "return e && e.textContent.includes('A program on this computer.') && e.textContent;")
                self.assertIn("LM Studio · http://localhost:1234", line)
                # No key saved and the store reachable: a key may be entered and no key error shows.
                key = driver.script("const e = document.querySelector('[data-connection]');"
                                    "const input = e.querySelector('input[aria-label=\"API key\"]');"
                                    "return {input: !!input && !input.disabled, placeholder: input && input.placeholder,"
                                    " error: [...e.querySelectorAll('p.text-danger')].map((p) => p.textContent)};")
                self.assertEqual(key, {"input": True, "placeholder": "Only if the server asks for one", "error": []})
                snapshot(driver, "moraine-ai-connections.png")
                with open(os.path.join(data, "config", "device.json")) as f:
                    saved = json.load(f)["ai"]["connections"]
                self.assertEqual([(c["kind"], c["name"], c["address"]) for c in saved],
                                 [("lm_studio", "LM Studio", "http://localhost:1234/v1")])
                driver.stop()
            finally:
                driver.close()

    def test_a_conversion_preview_and_the_list_reach_the_page_in_the_programs_order(self):
        data = self.desktop.data_dir("conversion-preview")
        # The connections view looks up keys: in a keyring of the test's own.
        with TestKeyring() as keyring:
            driver = Driver(self.desktop.env(data, DBUS_SESSION_BUS_ADDRESS=keyring.address))
            try:
                driver.start(MORAINE)
                driver.wait_for("return document.readyState === 'complete' && !!window.__morBridge")
                driver.first_answer("vault_info")
                # As text, so that nothing between the page and this test orders the members again.
                text = driver.async_script(
                    "const done = arguments[0]; const b = window.__morBridge;"
                    "(async () => {"
                    " const c = await b.invoke('context_create', {input: {title: 'Rope bridge'}});"
                    " await b.invoke('entry_add', {input: {context_id: c.id, kind: 'thought', body: 'Oak planks'}});"
                    " const s = await b.invoke('ai_connection_save', {input: {kind: 'lm_studio', name: 'Workbench',"
                    "   address: 'http://localhost:1234/v1', model: 'model-a'}});"
                    " const conn = s.connections[0].id;"
                    " await b.invoke('ai_set_enabled', {context_id: c.id, enabled: true});"
                    " await b.invoke('ai_destination_allow', {context_id: c.id, connection_id: conn,"
                    "   confirm_local_network: false});"
                    " const preview = await b.invoke('ai_conversion_preview', {options: {context_id: c.id},"
                    "   connection_id: conn});"
                    " const list = await b.invoke('ai_conversion_list', {all: true});"
                    " return JSON.stringify({preview, list});"
                    "})().then(done, (e) => done(JSON.stringify({refused: e})));")
                got = json.loads(text)
                self.assertNotIn("refused", got, text)
                self.assertEqual([name for name, _ in member_order(got["preview"])],
                                 ["context_id", "context_title", "connection_id", "provider", "endpoint", "reach", "model",
                                  "budget_tokens", "output_tokens", "thoughts", "answers", "notes", "references",
                                  "questions", "contexts", "notebooks", "left_out", "estimated_tokens", "hierarchical",
                                  "requests", "unanswered", "ready", "branches", "target", "changed_since"])
                self.assertEqual((got["preview"]["thoughts"], got["preview"]["ready"], got["preview"]["reach"]),
                                 (1, True, "this_computer"))
                self.assertEqual(got["list"], [])
                driver.stop()
            finally:
                driver.close()

    def stand_in_browser(self):
        """Makes a program that only notes the addresses it is given the desktop's web browser; gives its notes' path."""
        notes = os.path.join(self.desktop.root, "browser-opened.txt")
        open(notes, "w").close()
        program = os.path.join(self.desktop.root, "stand-in-browser")
        with open(program, "w") as f:
            f.write("#!/bin/sh\nprintf '%%s\\n' \"$1\" >> '%s'\n" % notes)
        os.chmod(program, 0o755)
        home = os.path.join(self.desktop.root, "home")
        apps = os.path.join(home, "data", "applications")
        os.makedirs(apps, exist_ok=True)
        with open(os.path.join(apps, "stand-in-browser.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Stand-in browser\nExec=%s %%u\n"
                    "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n" % program)
        os.makedirs(os.path.join(home, "config"), exist_ok=True)
        with open(os.path.join(home, "config", "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\nx-scheme-handler/http=stand-in-browser.desktop\n"
                    "x-scheme-handler/https=stand-in-browser.desktop\n")
        return notes

    def test_the_windows_stay_on_the_apps_own_pages(self):
        data = self.desktop.data_dir("navigation")
        opened = self.stand_in_browser()
        server, asked = web_server()
        web = "http://127.0.0.1:%d" % server.server_port
        errors = os.path.join(self.desktop.root, "navigation-stderr.txt")
        with open(errors, "w") as sink:
            driver = Driver(self.desktop.env(data), stderr=sink)
        try:
            before = set(self.desktop.windows_named("^Moraine$"))
            driver.start(MORAINE)
            driver.wait_for("return document.readyState === 'complete' && !!window.__morBridge")
            ours = []
            deadline = time.time() + 30
            while not ours and time.time() < deadline:
                ours = sorted(set(self.desktop.windows_named("^Moraine$")) - before)
                time.sleep(0.2)
            self.assertTrue(ours, "the main window shows")

            # A frame of another origin (a sandboxed one has none) reaches the message handlers but gets no answer.
            driver.script("const f = document.createElement('iframe'); f.sandbox = 'allow-scripts';"
                          "f.onload = () => { window.__morSmokeFrame = true; };"
                          "f.src = 'moraine://app/not-the-app.html'; document.body.prepend(f); return true;")
            driver.wait_for("return window.__morSmokeFrame === true")
            driver.switch_to_frame(0)
            self.assertEqual(driver.script("return [window.origin, typeof window.__morBridge]"), ["null", "undefined"])
            replies = driver.async_script(
                "const done = arguments[arguments.length - 1];"
                "const mor = window.webkit.messageHandlers.mor;"
                "Promise.allSettled([mor.postMessage({cmd: 'vault_info', args: {}}),"
                "  mor.postMessage({cmd: 'vault_info', args: {}, frame: '00000000000000000000000000000000'}),"
                "  window.webkit.messageHandlers.morWindow.postMessage({op: 'close', value: null})])"
                ".then((all) => done(all.map((r) => r.status === 'fulfilled' ? r.value ?? null : 'refused')));")
            # Nor do its requests on the bridge's own addresses reach a command.
            fetched = driver.async_script(
                "const done = arguments[arguments.length - 1];"
                "fetch('moraine://app/__call/capture_create', {method: 'POST',"
                "  body: JSON.stringify({input: {text: 'from a frame'}})}).then((r) => r.text()).then(done, () => done(null));")
            self.assertIsNone(fetched)
            driver.switch_to_frame(None)
            # WebKit settles a message that the shell leaves unanswered with nothing.
            self.assertEqual(replies, [None] * 3)
            with open(errors) as f:
                said = f.read()
            self.assertEqual(said.count("[moraine] no answer to a bridge message from a frame that is not the app's own "
                                        "page"), 3)
            self.assertEqual(said.count("[moraine] no answer to a bridge request from a frame that is not the app's own "
                                        "page"), 1)
            with sqlite3.connect(os.path.join(data, "vault", "moraine.db")) as conn:
                self.assertEqual(conn.execute("SELECT count(*) FROM captures").fetchone()[0], 0)
            # The page's own requests are answered.
            own = driver.async_script("const done = arguments[arguments.length - 1];"
                                      "fetch('moraine://app/__call/vault_info', {method: 'POST', body: '{}'})"
                                      ".then((r) => r.text()).then(done, (e) => done(String(e)));")
            self.assertEqual(json.loads(own)["ok"]["schema_version"], 27, own)
            # Their arguments are read as the command host reads them: a key named twice is refused where it stands,
            # and a body that is not JSON is refused, not read as no arguments.
            strict = driver.async_script(
                "const done = arguments[arguments.length - 1];"
                "const ask = (body) => fetch('moraine://app/__call/stream_page', {method: 'POST', body})"
                "  .then((r) => r.json());"
                "Promise.all([ask('{\"query\": {\"context_id\": \"c1\", \"context_id\": \"c2\"}}'),"
                "  ask('{\"query\": {\"context_id\": \"c1\"}, \"query\": {\"context_id\": \"c2\"}}'),"
                "  ask('{\"query\": {\"context_id\": \"c1\"}')]).then(done, (e) => done(String(e)));")
            self.assertEqual(strict, [
                {"error": "invalid args `query` for command `stream_page`: an object names a key twice"},
                {"error": "invalid args `query` for command `stream_page`: the arguments name a key twice"},
                {"error": "a page call must be JSON nesting at most 512 levels"}])
            self.assertTrue(self.desktop.windows_named("^Moraine$"), "the frame could not close the window")

            # A script navigation is refused; a frame of the web server and a window the page opens on its own are
            # stopped as well (the page's policy and the settings stop them before the shell is asked).
            driver.script("location.href = arguments[0]; return true;", web + "/scripted")
            self.assertTrue(wait_for_line(errors, "[moraine] refused to leave the app's pages for %s/scripted" % web))
            driver.script("location.href = 'about:blank'; return true;")
            self.assertTrue(wait_for_line(errors, "[moraine] refused to leave the app's pages for about:blank"))
            driver.script("const f = document.createElement('iframe'); f.src = arguments[0]; document.body.append(f);"
                          "window.open(arguments[1]); return true;", web + "/framed", web + "/opened")
            self.assertEqual(driver.script("return location.href"), "moraine://app/index.html")

            # A real click on a link goes to the browser; the window stays where it was.
            middle = driver.script(
                "const a = document.createElement('a'); a.href = arguments[0]; a.textContent = 'Read more elsewhere';"
                "Object.assign(a.style, {position: 'fixed', left: '300px', top: '300px', width: '240px',"
                "  height: '80px', display: 'block', zIndex: '2147483647', background: '#fd0'});"
                "document.body.append(a); const r = a.getBoundingClientRect();"
                "return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];", web + "/clicked")
            env = {"DISPLAY": self.desktop.display}
            subprocess.run(["xdotool", "mousemove", "--window", ours[0], str(middle[0]), str(middle[1]), "click", "1"],
                           env=env, capture_output=True)
            self.assertTrue(wait_for_line(opened, web + "/clicked"), "the stand-in browser was asked for the link")
            self.assertEqual(driver.script("return location.href"), "moraine://app/index.html")
            self.assertTrue(driver.script("return !!window.__morBridge"))

            # A call nesting too deep is refused and the bridge goes on answering.
            deep = driver.async_script(
                "const done = arguments[arguments.length - 1];"
                "let v = 0; for (let i = 0; i < 2000; i++) v = [v];"
                "new Promise((ok) => ok(window.__morBridge.invoke('vault_info', {v})))"
                ".then(() => done('answered'), (e) => done(String(e)));")
            self.assertEqual(deep, "a page call must be JSON nesting at most 512 levels")
            info = driver.async_script("const done = arguments[arguments.length - 1];"
                                       "window.__morBridge.invoke('vault_info', {}).then(done, done);")
            self.assertEqual(info["schema_version"], 27)
            self.assertEqual(asked, [], "the window asked nothing of the web server")
            driver.stop()
        finally:
            driver.close()
            server.shutdown()

    def test_a_fresh_start_makes_only_private_folders_and_files(self):
        base = self.desktop.data_dir("private")
        data = os.path.join(base, "data")  # made by the program itself
        driver = Driver(self.desktop.env(data))
        try:
            driver.start(MORAINE)
            driver.wait_for("return document.readyState === 'complete' && !!window.__morBridge")
            made = driver.async_script(
                "const done = arguments[arguments.length - 1];"
                "Promise.all([window.__morBridge.invoke('backup_create', {}), window.__morBridge.invoke('export_markdown', {})])"
                ".then(done, (e) => done(String(e)));")
            self.assertIsInstance(made, list, made)
            driver.stop()
        finally:
            driver.close()
        wide = []
        self.assertEqual(os.stat(os.path.join(data, "webview")).st_mode & 0o777, 0o700)
        for folder, folders, files in os.walk(data):
            if folder == data:
                folders.remove("webview")  # WebKit's own page storage, kept private by its folder
            for name in folders + files:
                path = os.path.join(folder, name)
                mode = os.lstat(path).st_mode
                if stat.S_ISLNK(mode):
                    continue
                if mode & 0o077:
                    wide.append("%s %o" % (os.path.relpath(path, data), mode & 0o777))
        self.assertEqual(wide, [])
        self.assertEqual(os.stat(data).st_mode & 0o777, 0o700)

    def test_a_file_dropped_on_the_window_reaches_the_page_and_can_be_attached(self):
        data = self.desktop.data_dir("file-drop")
        dropped = os.path.join(data, "field notes.txt")
        with open(dropped, "w") as f:
            f.write("notes from the survey\n")
        driver = Driver(self.desktop.env(data))
        try:
            main = next(iter(self.start_main_window(driver)))
            driver.script("window.__drops = [];"
                          "window.__morBridge.listen('mor://drag-drop', (e) => window.__drops.push(e));")
            drops = self.drag_file_onto(data, dropped, main, lambda: driver.wait_for(
                "return window.__drops.some((e) => e.type === 'drop') && window.__drops"))
            kinds = [e["type"] for e in drops]
            self.assertEqual(kinds[0], "enter", kinds)
            self.assertEqual(kinds[-1], "drop", kinds)
            self.assertNotIn("leave", kinds, "a drop is not reported as leaving first")
            final = drops[-1]
            self.assertEqual(final["paths"], [dropped])
            self.assertGreater(final["position"]["x"], 0)
            # The dropped path is the page's to attach; a path never handed out is not.
            attached = driver.async_script(
                "const done = arguments[arguments.length - 1];"
                "const b = window.__morBridge;"
                "b.invoke('context_create', {input: {title: 'Survey'}})"
                ".then((c) => b.invoke('ref_add_attachments', {context_id: c.id, paths: [arguments[0]]})"
                ".then((refs) => b.invoke('ref_add_attachments', {context_id: c.id, paths: ['/etc/hostname']})"
                ".then(() => done({refs, refused: null}), (e) => done({refs, refused: e}))))"
                ".catch((e) => done({error: e}));", dropped)
            self.assertNotIn("error", attached, attached)
            self.assertEqual(attached["refs"][0]["title"], "field notes.txt")
            self.assertEqual(attached["refused"]["code"], "invalid")
            driver.stop()
        finally:
            driver.close()

    def drag_file_onto(self, data, path, window, until):
        """Drags `path` from a desktop's file icon, lets go over the middle of `window` and gives what
        `until()` gives; the icon stays until then, as the files are fetched from it after the drop."""
        env = {"DISPLAY": self.desktop.display}
        source = subprocess.Popen([DRAG_SOURCE, path, "1200", "20"], env=self.desktop.env(data))
        try:
            self.assertTrue(self.desktop.wait_for_window("^Drag source$"), "the drag source shows")
            time.sleep(0.5)
            geo = self.geometry(window)
            tx, ty = int(geo["X"]) + int(geo["WIDTH"]) // 2, int(geo["Y"]) + int(geo["HEIGHT"]) // 2
            # Press on the file, move in steps (a drag starts after a few pixels), let go over the page.
            subprocess.run(["xdotool", "mousemove", "1280", "100", "mousedown", "1"], env=env, check=True)
            steps = 12
            for i in range(1, steps + 1):
                subprocess.run(["xdotool", "mousemove", str(1280 + (tx - 1280) * i // steps),
                                str(100 + (ty - 100) * i // steps)], env=env, check=True)
                time.sleep(0.08)
            subprocess.run(["xdotool", "mousemove", str(tx + 3), str(ty + 3)], env=env, check=True)
            time.sleep(0.3)
            subprocess.run(["xdotool", "mouseup", "1"], env=env, check=True)
            return until()
        finally:
            source.kill()
            source.wait()

    def test_an_image_pasted_from_the_clipboard_and_a_file_dropped_on_the_panel_are_attached(self):
        data = self.desktop.data_dir("attach")
        make_vault(data)
        context = host_replies(data, [("context_create", {"input": {"title": "Kiln photos"}})])[0]
        host_replies(data, [("context_switch", {"to": context["id"]})])
        image = os.path.join(data, "glaze test.png")
        write_png(image, 48, 32, (196, 112, 52))
        dropped = os.path.join(data, "firing log.txt")
        with open(dropped, "w") as f:
            f.write("cone 6, held 20 minutes\n")
        env = {"DISPLAY": self.desktop.display}
        driver = Driver(self.desktop.env(data))
        clipboard = None
        toast = "return [...document.querySelectorAll('[data-toast]')].some((t) => t.textContent === %s)"
        titles = ("const done = arguments[arguments.length - 1];"
                  "window.__morBridge.invoke('context_head', {id: %s})"
                  ".then((h) => done(h.references.map((r) => r.title)), (e) => done({error: e}));"
                  % json.dumps(context["id"]))
        try:
            main = next(iter(self.start_main_window(driver)))
            driver.wait_for("return document.activeElement?.getAttribute('aria-label') === 'Write a thought'")
            # The X clipboard holds only the picture, as after a screenshot tool copied it.
            clipboard = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-t", "image/png", "-i", image],
                                         env=self.desktop.env(data), stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL)
            time.sleep(0.5)
            subprocess.run(["xdotool", "windowfocus", "--sync", main], env=env, capture_output=True)
            subprocess.run(["xdotool", "key", "ctrl+v"], env=env, check=True)
            driver.wait_for(toast % json.dumps("Screenshot added"))
            names = driver.async_script(titles)
            self.assertEqual(len(names), 1, names)
            self.assertRegex(names[0], r"^Screenshot \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d\.png$")
            self.assertEqual(driver.script("return document.querySelector('[aria-label=\"Write a thought\"]').value"), "")

            self.drag_file_onto(data, dropped, main,
                                lambda: driver.wait_for(toast % json.dumps("Attached 1 file. Copied into your vault.")))
            names = driver.async_script(titles)
            self.assertEqual(len(names), 2, names)
            self.assertIn("firing log.txt", names)
            driver.wait_for("return document.querySelectorAll('[data-stream-list] [data-item-key]').length === 2")
            try:
                driver.screenshot(os.path.join(ARTIFACTS, "moraine-attached.png"), timeout=45)
            except OSError as e:
                print("no screenshot: %s" % e, file=sys.stderr)
            driver.stop()
        finally:
            if clipboard:
                clipboard.kill()
                clipboard.wait()
            driver.close()

    def geometry(self, window):
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env={"DISPLAY": self.desktop.display},
                             capture_output=True, text=True).stdout
        return dict(line.split("=", 1) for line in out.split() if "=" in line)

    def test_the_capture_bar_opens_from_a_page_and_from_its_shortcut(self):
        data = self.desktop.data_dir("capture-bar")
        driver = Driver(self.desktop.env(data))
        try:
            driver.start(MORAINE)
            driver.wait_for("return document.readyState === 'complete' && !!window.__morBridge")
            subprocess.run(["xdotool", "mousemove", "700", "500"], env={"DISPLAY": self.desktop.display})
            driver.async_script("const done = arguments[arguments.length - 1];"
                                "window.__morBridge.invoke('bar_show', {mode: 'switch'}).then(done, done);")
            bars = self.desktop.wait_for_window("^Command bar$", timeout=10)
            self.assertTrue(bars, "bar_show opens the capture bar")
            where = self.geometry(bars[0])
            self.assertEqual((where["X"], where["Y"]), ("360", "180"), "centred, 18 % below the monitor's top")
            driver.async_script("const done = arguments[arguments.length - 1];"
                                "window.__morBridge.invoke('capture_window_hide', {}).then(done, done);")
            deadline = time.time() + 10
            while self.desktop.windows_named("^Command bar$") and time.time() < deadline:
                time.sleep(0.2)
            self.assertEqual(self.desktop.windows_named("^Command bar$"), [])
            # The default capture shortcut, pressed on the X server.
            subprocess.run(["xdotool", "key", "ctrl+shift+space"], env={"DISPLAY": self.desktop.display})
            self.assertTrue(self.desktop.wait_for_window("^Command bar$", timeout=10), "the global shortcut opens the bar")
            driver.stop()
        finally:
            driver.close()

    def test_without_a_window_manager_the_bar_shows_again_after_esc(self):
        data = self.desktop.data_dir("bar-again")
        env = {"DISPLAY": self.desktop.display}
        driver = Driver(self.desktop.env(data))
        try:
            driver.start(MORAINE)
            driver.wait_for("return document.readyState === 'complete' && !!window.__morBridge")
            # The pointer where the bar shows: once Esc has put the keyboard back on the desktop, GTK tells a
            # bar mapped under it that it lost a focus which only followed the pointer.
            subprocess.run(["xdotool", "mousemove", "700", "230"], env=env)
            for showing in range(1, 4):
                subprocess.run(["xdotool", "key", "ctrl+shift+space"], env=env)
                bars = self.desktop.wait_for_window("^Command bar$", timeout=10)
                self.assertTrue(bars, "showing %d: the shortcut shows the bar" % showing)
                time.sleep(1.5)
                self.assertEqual(self.desktop.windows_named("^Command bar$"), bars, "showing %d: the bar stays" % showing)
                # Esc on the X server, where the bar has the keyboard.
                subprocess.run(["xdotool", "key", "Escape"], env=env)
                deadline = time.time() + 10
                while self.desktop.windows_named("^Command bar$") and time.time() < deadline:
                    time.sleep(0.2)
                self.assertEqual(self.desktop.windows_named("^Command bar$"), [], "showing %d: Esc hides it" % showing)
            driver.stop()
        finally:
            driver.close()

    def test_a_bar_shown_while_its_page_loads_comes_up_with_the_active_context(self):
        data = self.desktop.data_dir("bar-early")
        vault_with_active_context(data, "Pottery studio")
        env = {"DISPLAY": self.desktop.display}
        stop = threading.Event()

        # The capture shortcut, pressed from before the start until the bar shows: the first press the
        # program takes comes as setup ends, long before the bar's page has loaded.
        def press_until_shown():
            while not stop.is_set() and not self.desktop.windows_named("^Command bar$"):
                subprocess.run(["xdotool", "key", "ctrl+shift+space"], env=env, capture_output=True)
                time.sleep(0.05)

        presser = threading.Thread(target=press_until_shown)
        presser.start()
        driver = Driver(self.desktop.env(data))
        try:
            driver.start(MORAINE)
            self.assertTrue(self.desktop.wait_for_window("^Command bar$", timeout=30), "the shortcut shows the bar")
            stop.set()
            presser.join()
            main = driver.current_window()
            handles = []
            deadline = time.time() + 20
            while len(handles) != 1 and time.time() < deadline:
                handles = [h for h in driver.window_handles() if h != main]
                time.sleep(0.2)
            self.assertEqual(len(handles), 1, "the bar's page is the session's other window")
            driver.switch_to_window(handles[0])
            shown = driver.wait_for(
                "const bar = document.querySelector('[data-capture-bar]');"
                "const where = document.querySelector('[data-value=destination]');"
                "return bar && where && where.textContent === 'Pottery studio' && bar.dataset.mode;")
            self.assertEqual(shown, "capture")
            driver.switch_to_window(main)
            driver.stop()
        finally:
            stop.set()
            presser.join()
            driver.close()

    def open_capture_bar(self, driver, mode="capture"):
        """Shows the bar from the main page and moves the driver into its page; gives the bar's window id."""
        main = driver.current_window()
        subprocess.run(["xdotool", "mousemove", "700", "500"], env={"DISPLAY": self.desktop.display})
        driver.async_script("const [mode, done] = arguments;"
                            "window.__morBridge.invoke('bar_show', {mode}).then(done, done);", mode)
        bars = self.desktop.wait_for_window("^Command bar$", timeout=10)
        self.assertTrue(bars, "the bar shows")
        bar = [h for h in driver.window_handles() if h != main]
        self.assertEqual(len(bar), 1, "the bar's page is the session's other window")
        driver.switch_to_window(bar[0])
        # The bar's page may still have been loading when the first showing was announced: show it again.
        driver.wait_for("return document.readyState === 'complete' && !!document.querySelector('[data-capture-bar]')")
        driver.async_script("const [mode, done] = arguments;"
                            "window.__morBridge.invoke('bar_show', {mode}).then(done, done);", mode)
        driver.wait_for("return document.activeElement && document.activeElement.tagName === 'TEXTAREA' && "
                        "document.querySelector('[data-capture-bar]').dataset.mode === '%s'" % mode)
        return main, bars[0]

    def bar_height(self, window):
        return int(self.geometry(window)["HEIGHT"])

    def settled_height(self, driver, window, timeout=10):
        """The bar's window height once it is the height its page asks for (the page's root, 120 to 560)."""
        deadline = time.time() + timeout
        while True:
            asked = driver.script("return Math.ceil(document.querySelector('[data-capture-bar]')"
                                  ".getBoundingClientRect().height)")
            height = self.bar_height(window)
            if height == min(max(asked, 120), 560) or time.time() > deadline:
                self.assertEqual(height, min(max(asked, 120), 560), "the window takes the height its page asks for")
                return height
            time.sleep(0.1)

    def test_the_capture_bar_records_takes_a_pasted_screenshot_and_fits_its_content(self):
        data = self.desktop.data_dir("capture-page")
        db = make_vault(data)
        context = host_replies(data, [("context_create", {"input": {"title": "Pottery studio"}})])[0]
        host_replies(data, [("context_switch", {"to": context["id"]})])
        driver = Driver(self.desktop.env(data))
        try:
            driver.start(MORAINE)
            driver.wait_for("return document.readyState === 'complete' && !!window.__morBridge")
            main, bar = self.open_capture_bar(driver)
            self.assertEqual(driver.script("return document.title"), "Quick capture")
            self.assertTrue(driver.script("return window.isSecureContext"), "the microphone needs a secure context")
            driver.wait_for("return document.querySelector('[data-value=destination]').textContent === 'Pottery studio'")

            # The window follows the content's height: more lines, a taller bar; fewer, a shorter one.
            low = self.settled_height(driver, bar)
            driver.keys("a first line", ("Shift", "Enter"), "a second", ("Shift", "Enter"), "a third",
                        ("Shift", "Enter"), "and a fourth")
            driver.wait_for("return document.querySelector('[data-capture-bar] textarea').value.endsWith('fourth')")
            tall = self.settled_height(driver, bar)
            self.assertGreater(tall, low, "the bar grows with its text")
            try:
                driver.screenshot(os.path.join(ARTIFACTS, "capture-bar-capture.png"), timeout=45)
            except OSError as e:
                print("no screenshot: %s" % e, file=sys.stderr)
            driver.keys(("Control", "a"), ("Backspace",))
            driver.wait_for("return document.querySelector('[data-capture-bar] textarea').value === ''")
            self.assertLess(self.settled_height(driver, bar), tall, "and shrinks again")

            # A voice note from the stand-in microphone; the bar stays up while it records.
            driver.keys(("Control", "m"))
            driver.wait_for("return !!document.querySelector('[data-value=recording]')")
            driver.wait_for("return /Recording 0:0[1-9]/.test(document.querySelector('[data-value=recording]').textContent)")
            env = {"DISPLAY": self.desktop.display}
            for window in self.desktop.windows_named("^Moraine$"):
                subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, capture_output=True)
            time.sleep(1)
            self.assertIn(bar, self.desktop.windows_named("^Command bar$"), "a recording keeps the bar up")
            subprocess.run(["xdotool", "windowfocus", "--sync", bar], env=env, capture_output=True)
            driver.keys(("Enter",))
            driver.wait_for("return !!document.querySelector('[data-value=voice-note]')")
            driver.keys(("Enter",))
            saved = driver.wait_for("const line = document.querySelector('[data-value=saved-line]');"
                                    "return line && line.textContent")
            self.assertEqual(saved, "Saved to Inbox (add its text to file it) “Voice note”")
            with sqlite3.connect(db) as conn:
                sha, mime, ms = conn.execute("SELECT audio_sha256, audio_mime, audio_ms FROM captures "
                                             "WHERE audio_sha256 IS NOT NULL").fetchone()
            self.assertGreater(ms, 500)
            recorded = driver.async_script(
                "const [sha, done] = arguments;"
                "window.__morBridge.fetchBytes('blob_get', {sha256: sha})"
                ".then((b) => done(Array.from(new Uint8Array(b).slice(0, 12))), (e) => done(String(e)));", sha)
            head = bytes(recorded)
            # The container is the one its media type names.
            if mime.startswith("audio/webm"):
                self.assertEqual(head[:4], bytes([0x1A, 0x45, 0xDF, 0xA3]), mime)
            elif mime.startswith("audio/ogg"):
                self.assertEqual(head[:4], b"OggS", mime)
            else:
                self.assertTrue(mime.startswith("audio/mp4"), mime)
                self.assertEqual(head[4:8], b"ftyp", mime)
            print("the recording was kept as %s (%d ms)" % (mime, ms), file=sys.stderr)

            # A PNG on the X clipboard, pasted into the bar, is kept with the active context.
            png = os.path.join(self.desktop.root, "shot.png")
            subprocess.run([sys.executable, "-c", TINY_PNG_SCRIPT, png], check=True)
            clip = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", "image/png", "-i", png],
                                    env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            clip.wait(timeout=10)  # xclip goes to the background and serves the selection from there
            # A real key press on the X server: the paste goes the whole way through GTK and WebKit.
            subprocess.run(["xdotool", "windowfocus", "--sync", bar], env=env, capture_output=True)
            subprocess.run(["xdotool", "key", "ctrl+v"], env=env, capture_output=True)
            saved = driver.wait_for("const line = document.querySelector('[data-value=saved-line]');"
                                    "return line && line.textContent.includes('Screenshot') && line.textContent")
            self.assertEqual(saved, "Saved to Pottery studio · Screenshot")
            with sqlite3.connect(db) as conn:
                names = [r[0] for r in conn.execute("SELECT title FROM refs WHERE context_id = ?", (context["id"],))]
            self.assertEqual(len(names), 1, names)
            self.assertRegex(names[0], r"^Screenshot \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d\.png$")

            # A look at the other modes.
            for mode, chord in [("switch", ("Control", "k")), ("new", ("Control", "n")), ("checkpoint", ("Control", "s"))]:
                driver.keys(chord)
                driver.wait_for("return document.querySelector('[data-capture-bar]').dataset.mode === '%s'" % mode)
                time.sleep(0.3)
                try:
                    driver.screenshot(os.path.join(ARTIFACTS, "capture-bar-%s.png" % mode), timeout=45)
                except OSError as e:
                    print("no screenshot: %s" % e, file=sys.stderr)
            driver.switch_to_window(main)
            driver.stop()
        finally:
            driver.close()

    def gdbus(self, *args):
        return subprocess.run(["gdbus", "call", "--session", *args], capture_output=True, text=True).stdout

    def tray_menu(self):
        """The tray item's bus name and its menu's labels with their ids, once the item is registered."""
        item = ""
        deadline = time.time() + 20
        while "StatusNotifierItem" not in item and time.time() < deadline:
            item = self.gdbus("--dest", "org.kde.StatusNotifierWatcher", "--object-path", "/StatusNotifierWatcher",
                              "--method", "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierWatcher",
                              "RegisteredStatusNotifierItems")
            time.sleep(0.2)
        name = re.search(r"(org\.kde\.StatusNotifierItem-\d+-\d+)", item).group(1)
        layout = self.gdbus("--dest", name, "--object-path", "/MenuBar", "--method",
                            "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "[]")
        return name, re.findall(r"\((\d+), \{'label': <'([^']*)'>", layout)

    def click_tray(self, name, item_id):
        self.gdbus("--dest", name, "--object-path", "/MenuBar", "--method", "com.canonical.dbusmenu.Event", "--",
                   item_id, "clicked", "<''>", "0")

    def test_quitting_from_the_tray_waits_for_the_page_to_save(self):
        watcher = subprocess.Popen(["status-notifier-watcher"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        data = self.desktop.data_dir("tray-quit")
        driver = Driver(self.desktop.env(data))
        try:
            driver.start(MORAINE)
            # The app is drawn and its effects, the flush answer among them, have run.
            driver.wait_for("return document.readyState === 'complete' && "
                            "document.getElementById('root').childElementCount > 0")
            driver.async_script("const done = arguments[arguments.length - 1];"
                                "requestAnimationFrame(() => setTimeout(() => done(true), 0));")
            name, labels = self.tray_menu()
            self.assertEqual([label for _, label in labels], ["Capture", "Switch context\u2026", "Open Moraine", "Quit"])
            self.click_tray(name, dict((label, i) for i, label in labels)["Quit"])
            # The page saves and answers, so nothing is asked: a silent page would leave the question open
            # and the program running.
            deadline = time.time() + 30
            while self.program_runs(driver) and time.time() < deadline:
                self.assertEqual(self.desktop.windows_named("^Moraine could not save everything$"), [])
                time.sleep(0.2)
            self.assertFalse(self.program_runs(driver), "the program ends")
        finally:
            driver.close()
            watcher.kill()
            watcher.wait()

    def program_runs(self, driver):
        try:
            return driver.script("return true") is True
        except (OSError, KeyError):
            return False

    def leave_the_app(self, driver):
        """Puts the main window on a page of the program's origin that is not the app, so nothing answers for it."""
        driver.script("location.replace('moraine://app/not-the-app.html'); return true;")
        driver.wait_for("return location.pathname === '/not-the-app.html' && document.readyState === 'complete' "
                        "&& !!window.__morBridge")

    def test_quitting_asks_when_the_page_does_not_answer(self):
        data = self.desktop.data_dir("quit-silent")
        driver = Driver(self.desktop.env(data))
        try:
            driver.start(MORAINE)
            driver.wait_for("return document.readyState === 'complete' && !!window.__morBridge")
            self.leave_the_app(driver)
            driver.script("window.__morBridge.invoke('app_quit', {}); return true;")
            # Nothing answers the flush: after 5 s the user is asked.
            dialogs = self.desktop.wait_for_window("^Moraine could not save everything$", timeout=20)
            self.assertTrue(dialogs)
            self.desktop.press_enter_in(dialogs[0])  # "Quit anyway"
            deadline = time.time() + 30
            while self.program_runs(driver) and time.time() < deadline:
                time.sleep(0.2)
            self.assertFalse(self.program_runs(driver), "quitting anyway ends the program")
        finally:
            driver.close()

    def test_a_failed_save_lets_the_user_stay(self):
        data = self.desktop.data_dir("flush-stay")
        driver = Driver(self.desktop.env(data))
        try:
            driver.start(MORAINE)
            driver.wait_for("return document.readyState === 'complete' && !!window.__morBridge")
            # Only this test's listener answers, reporting a save that failed.
            self.leave_the_app(driver)
            driver.script("window.__morBridge.listen('mor://flush', (r) => window.__morBridge.invoke('app_flush_done',"
                          " {id: r.id, failed: 1, message: 'the note could not be saved'}));"
                          "window.__morBridge.invoke('app_quit', {}); return true;")
            dialogs = self.desktop.wait_for_window("^Moraine could not save everything$", timeout=20)
            self.assertTrue(dialogs)
            env = {"DISPLAY": self.desktop.display}
            subprocess.run(["xdotool", "windowfocus", "--sync", dialogs[0]], env=env, capture_output=True)
            subprocess.run(["xdotool", "key", "Escape"], env=env, capture_output=True)  # closing it means "Stay"
            self.assertTrue(self.desktop.wait_for_window("^Moraine$"), "staying shows the main window again")
            self.assertEqual(driver.script("return 1 + 1"), 2, "the program is still running")
            driver.stop()
        finally:
            driver.close()

    def tutorial_is_seeded(self, data):
        db = os.path.join(data, "tutorial", "vault", "moraine.db")
        if not os.path.exists(db):
            return False
        with sqlite3.connect(db) as conn:
            seed = conn.execute("SELECT value FROM app_meta WHERE key = 'tutorial_seed'").fetchone()
            return seed == ("3",) and conn.execute("SELECT count(*) FROM contexts").fetchone()[0] == 3

    def test_entering_the_tutorial_starts_the_program_again(self):
        data = self.desktop.data_dir("relaunch")
        driver = Driver(self.desktop.env(data))
        try:
            driver.start(MORAINE)
            driver.wait_for("return document.readyState === 'complete' && !!window.__morBridge")
            driver.script("window.__morBridge.listen('mor://flush', (r) => window.__morBridge.invoke('app_flush_done',"
                          " {id: r.id, failed: 0}));"
                          "window.__morBridge.invoke('tutorial_enter', {}); return true;")
            # The new start runs on the tutorial's own folders and seeded vault.
            windows = self.desktop.wait_for_titled("Moraine \u2014 Tutorial", timeout=60)
            self.assertTrue(windows, "the program started again in tutorial mode")
            self.assertTrue(self.tutorial_is_seeded(data))
            self.assertTrue(os.path.exists(os.path.join(data, "tutorial", ".moraine-tutorial")))
            pid = subprocess.run(["xdotool", "getwindowpid", windows[0]], env={"DISPLAY": self.desktop.display},
                                 capture_output=True, text=True).stdout.strip()
            if pid:
                os.kill(int(pid), 9)
        finally:
            driver.close()

    def test_tutorial_mode_runs_on_its_own_seeded_vault(self):
        data = self.desktop.data_dir("tutorial")
        driver = Driver(self.desktop.env(data))
        try:
            driver.start(MORAINE, ["--tutorial"])
            driver.wait_for("return document.readyState === 'complete' && !!window.__morBridge")
            self.assertTrue(driver.script("return window.__MOR_TUTORIAL__ === true"))
            # The page opens in the demo's first context: its panel is titled with it and shows its stream.
            driver.wait_for("return [...document.querySelectorAll('[data-panel-tab] .mor-tab-title')]"
                            ".some((t) => t.textContent === 'Build a desktop app') && "
                            "!!document.querySelector('[data-stream-list] [data-item-key]')")
            self.assertTrue(self.tutorial_is_seeded(data))
            self.assertTrue(os.path.isdir(os.path.join(data, "tutorial", "webview")), "the tutorial's own page storage")
            self.assertFalse(os.path.exists(os.path.join(data, "webview")), "the user's page storage stays untouched")
            self.assertFalse(os.path.exists(os.path.join(data, "vault")), "the user's vault stays untouched")
            windows = self.desktop.wait_for_titled("Moraine \u2014 Tutorial")
            self.assertTrue(windows)
            hints = subprocess.run(["xprop", "-id", windows[0], "WM_NORMAL_HINTS"], env={"DISPLAY": self.desktop.display},
                                   capture_output=True, text=True).stdout
            smallest = re.search(r"minimum size: (\d+) by (\d+)", hints)
            self.assertTrue(smallest, hints)
            self.assertGreaterEqual((int(smallest.group(1)), int(smallest.group(2))), (920, 560))
            self.assertGreaterEqual(int(smallest.group(2)), 560)
        finally:
            driver.close()

    def test_the_demo_proposal_opens_from_the_bell_and_is_saved_as_a_notebook(self):
        data = self.desktop.data_dir("proposal")
        driver = Driver(self.desktop.env(data))
        try:
            driver.start(MORAINE, ["--tutorial"])
            driver.wait_for("return !!document.querySelector("
                            "'[data-proposal-bell][aria-label=\"1 new proposal from AI apps\"]')", timeout=45)
            # The bell's menu opens on a press, as Radix menus do.
            driver.script("document.querySelector('[data-proposal-bell]').dispatchEvent(new PointerEvent("
                          "'pointerdown', {bubbles: true, button: 0, pointerType: 'mouse'})); return true;")
            title = driver.wait_for("const n = document.querySelector('[data-proposal-notice]');"
                                    "return n && n.querySelector('span').textContent;")
            driver.script("document.querySelector('[data-proposal-notice]').closest('[role=menuitem]').click();"
                          "return true;")
            shown = driver.wait_for(
                "const p = document.querySelector('[data-proposal-panel]');"
                "const tab = [...document.querySelectorAll('[data-panel-tab] .mor-tab-title')]"
                "  .map((t) => t.textContent).find((t) => t.startsWith('Proposal: '));"
                "return p && tab && p.querySelectorAll('[data-proposal-section]').length > 0 && "
                "  {tab, heading: p.querySelector('h2').textContent,"
                "   sections: p.querySelectorAll('[data-proposal-section]').length};", timeout=45)
            self.assertEqual(shown["heading"], title)
            self.assertTrue(("Proposal: " + title).startswith(shown["tab"].rstrip("\u2026")), shown["tab"])
            # Opened, it is seen: the bell drops it after its next refresh.
            driver.wait_for("return !!document.querySelector('[data-proposal-bell][aria-label=\"Proposals from AI apps\"]')")
            snapshot(driver, "moraine-proposal-panel.png")
            driver.script("[...document.querySelectorAll('[data-proposal-panel] button')]"
                          ".find((b) => b.textContent === 'Save as notebook').click(); return true;")
            driver.wait_for("return [...document.querySelectorAll('[data-toast]')].some((t) => "
                            "t.textContent.startsWith('Saved as a notebook. It is under the Notebooks of its contexts'))")
            driver.script("[...document.querySelectorAll('[data-proposal-panel] button')]"
                          ".find((b) => b.textContent === 'Open the notebook').click(); return true;")
            driver.wait_for("return !!document.querySelector('[data-panel-type=exploration] [data-notebook-view]')",
                            timeout=45)
            snapshot(driver, "moraine-proposal-saved.png")
            driver.stop()
        finally:
            driver.close()

    def test_the_tutorial_guide_follows_a_real_action_and_keeps_its_step_when_folded(self):
        data = self.desktop.data_dir("tutorial-guide")
        driver = Driver(self.desktop.env(data))
        try:
            driver.start(MORAINE, ["--tutorial"])
            driver.wait_for("return document.readyState === 'complete' && !!window.__morBridge")
            heading = "const h = document.querySelector('[data-tutorial-guide] h2'); return h ? h.textContent : null;"
            driver.wait_for("return !!document.querySelector('[data-tutorial-guide]')", timeout=45)
            self.assertEqual(driver.script(heading), "A working memory outside your head")
            press = ("const b = [...document.querySelectorAll('[data-tutorial-guide] button, aside button')]"
                     ".find((b) => b.textContent === arguments[0] || b.getAttribute('aria-label') === arguments[0]);"
                     "if (!b) return false; b.click(); return true;")
            self.assertTrue(driver.script(press, "Next"))
            driver.wait_for("return document.querySelector('[data-tutorial-guide] h2')?.textContent === 'Look around'")
            # A real switch of context, through the program, ticks the step's first task.
            row = ("const b = [...document.querySelectorAll('[data-context-row] > button')]"
                   ".find((b) => b.textContent.includes('Learn machine learning'));"
                   "if (!b) return false; b.click(); return true;")
            driver.wait_for(row)
            driver.wait_for("return !!document.querySelector('[data-task=\"look\"][data-done]')")
            self.assertIsNone(driver.script("return document.querySelector('[data-task=\"app\"][data-done]')"))
            self.assertTrue(driver.script(press, "Fold the guide away"))
            driver.wait_for("return [...document.querySelectorAll('aside[aria-label=\"Tutorial\"] button')]"
                            ".some((b) => b.textContent.includes('Tutorial \u00b7 demo data \u00b7 2/11'))")
            self.assertTrue(driver.script(press, "Show the tutorial guide"))
            driver.wait_for("return document.querySelector('[data-tutorial-guide] h2')?.textContent === 'Look around'")
            self.assertTrue(driver.script("return !!document.querySelector('[data-task=\"look\"][data-done]')"))
            stored = json.loads(driver.script("return localStorage.getItem('mor.tutorial.progress')"))
            self.assertEqual((stored["chapter"], stored["step"], stored["collapsed"]), ("workspace", "contexts", False))
            self.assertEqual(stored["done"]["workspace.contexts"], ["look"])
            snapshot(driver, "moraine-tutorial-guide.png")
            driver.stop()
        finally:
            driver.close()

    def test_the_main_window_opens_on_its_frame(self):
        data = self.desktop.data_dir("frame")
        driver = Driver(self.desktop.env(data))
        try:
            before = set(self.desktop.windows_named("^Moraine$"))
            driver.start(MORAINE)
            driver.wait_for("return document.readyState === 'complete' && !!window.__morBridge")
            ours = self.desktop.wait_for_window("^Moraine$")
            ours = [w for w in ours if w not in before] or ours
            # The page draws the only title bar: the window asks the window manager for no frame.
            hints = subprocess.run(["xprop", "-id", ours[0], "_MOTIF_WM_HINTS"], env={"DISPLAY": self.desktop.display},
                                   capture_output=True, text=True).stdout
            fields = [int(v, 0) for v in hints.split("=", 1)[1].split(",")] if "=" in hints else []
            self.assertTrue(len(fields) >= 3 and fields[0] & 2 and fields[2] == 0, hints)
            # The rail, the title bar with its window buttons, and the dock of the Working view.
            frame = driver.wait_for(
                "const nav = document.querySelector('nav[aria-label=\"Primary\"]');"
                "const bar = document.querySelector('.mor-titlebar[data-titlebar]');"
                "const dock = document.querySelector('[data-working] [data-dock]');"
                "return nav && bar && dock && window.__morDock && window.__morDock.groups.length > 0 && {"
                "  views: [...nav.querySelectorAll('[data-view-button]')].map((b) => b.dataset.viewButton),"
                "  buttons: [...bar.querySelectorAll('.mor-wc')].map((b) => b.getAttribute('aria-label')),"
                "  dock: [window.__morDock.width, window.__morDock.height]};")
            self.assertEqual(frame["views"], ["working", "inbox", "knowledge", "archive"])
            self.assertEqual(frame["buttons"], ["Minimize", "Maximize", "Close"])
            self.assertTrue(all(size > 0 for size in frame["dock"]), frame["dock"])
            # A frame for the effects of the first drawing to run.
            driver.async_script("const done = arguments[arguments.length - 1];"
                                "requestAnimationFrame(() => setTimeout(() => done(true), 0));")
            # No failure reached the user: no error notice, no panel that could not be drawn.
            problems = driver.script(
                "return [...document.querySelectorAll('[data-toast][role=alert]')].map((t) => t.textContent)"
                ".concat(document.body.innerText.includes('could not be drawn') ? ['a panel could not be drawn'] : [])")
            self.assertEqual(problems, [])
            # Ctrl+, opens the Settings dialog in the real window.
            driver.script("document.dispatchEvent(new KeyboardEvent('keydown', "
                          "{key: ',', code: 'Comma', ctrlKey: true, bubbles: true})); return true;")
            path = driver.wait_for("const p = document.querySelector('[role=dialog] [data-value=vault-path]');"
                                   "return p && p.textContent")
            self.assertEqual(path, os.path.join(data, "vault"))
            driver.stop()
        finally:
            driver.close()

    def test_the_first_frame_is_the_pages_first_view_and_the_bar_opens_after_it(self):
        data = self.desktop.data_dir("first-view")
        log = os.path.join(self.desktop.root, "first-view.log")
        with open(log, "w") as err:
            proc = subprocess.Popen([MORAINE], env=self.desktop.env(data, MOR_REPORT_FIRST_FRAME="1"),
                                    stdout=subprocess.DEVNULL, stderr=err)
        try:
            # Said only once the page itself tells the program, through the window's message handler.
            self.assertTrue(wait_for_line(log, "[moraine] first frame"), "the page's first view was never reported")
            with open(log, encoding="utf-8", errors="replace") as f:
                self.assertEqual(f.read().count("[moraine] first frame"), 1)
            # The bar's page loads once the first view is drawn: its shortcut opens it.
            subprocess.run(["xdotool", "key", "ctrl+shift+space"], env={"DISPLAY": self.desktop.display})
            self.assertTrue(self.desktop.wait_for_window("^Command bar$", timeout=10), "the shortcut opens the bar")
        finally:
            self.stop(proc)

    def test_replies_reach_the_page_in_the_order_the_program_writes_them(self):
        def calls(round_):
            return [("vault_info", {}), ("settings_get", {}),
                    ("folder_create", {"input": {"name": "Field notes %d" % round_}})]
        expected = host_replies(self.desktop.data_dir("order-host"), calls(0))
        self.assertEqual([name for name, _ in member_order(expected[2])][-1], "origin")
        data = self.desktop.data_dir("order")
        driver = Driver(self.desktop.env(data))
        try:
            driver.start(MORAINE)
            driver.wait_for("return document.readyState === 'complete' && !!window.__morBridge")
            driver.first_answer("vault_info")
            for round_ in range(1, 4):
                for (cmd, args), written in zip(calls(round_), expected):
                    # As text, so that nothing between the page and this test orders the members again.
                    text = driver.async_script(
                        "const [cmd, args, done] = arguments;"
                        "window.__morBridge.invoke(cmd, args).then((r) => done(JSON.stringify(r)),"
                        " (e) => done(JSON.stringify({refused: e})));", cmd, args)
                    self.assertEqual(member_order(json.loads(text)), member_order(written), "%s, call %d" % (cmd, round_))
            driver.stop()
        finally:
            driver.close()

    def test_the_work_timer_in_the_title_bar_and_quitting_pauses_it(self):
        data = self.desktop.data_dir("work-timer")
        driver = Driver(self.desktop.env(data))
        try:
            driver.start(MORAINE)
            driver.wait_for("return document.readyState === 'complete' && "
                            "!!document.querySelector('.mor-titlebar .mor-timer button[data-timer=idle]')")
            # The menu opens from the keyboard as from the pointer.
            driver.script("document.querySelector('.mor-timer button').dispatchEvent("
                          "new KeyboardEvent('keydown', {key: 'Enter', bubbles: true})); return true;")
            start = driver.wait_for("return [...document.querySelectorAll('[role=menuitem]')]"
                                    ".some((i) => i.textContent === 'Start Deep Work')")
            self.assertTrue(start)
            driver.script("[...document.querySelectorAll('[role=menuitem]')]"
                          ".find((i) => i.textContent === 'Start Deep Work').click(); return true;")
            driver.wait_for("return !!document.querySelector('.mor-timer button[data-timer=running][data-mode=deep]') "
                            "&& [...document.querySelectorAll('[role=menuitem]')].some((i) => i.textContent === 'Pause')")
            try:
                driver.screenshot(os.path.join(ARTIFACTS, "moraine-work-timer.png"), timeout=20)
            except OSError as e:
                print("no screenshot: %s" % e, file=sys.stderr)
            driver.script("window.__morBridge.invoke('app_quit', {}); return true;")
            deadline = time.time() + 30
            while self.program_runs(driver) and time.time() < deadline:
                time.sleep(0.2)
            self.assertFalse(self.program_runs(driver), "the program ends")
        finally:
            driver.close()
        self.assertEqual(work_sessions(data), [("deep", "paused", 0)], "quitting paused the running session")

    def test_a_work_timer_that_cannot_be_written_is_reported_at_start_and_at_quit(self):
        watcher = subprocess.Popen(["status-notifier-watcher"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        data = self.desktop.data_dir("work-timer-stuck")
        db = make_vault(data)
        with open(os.path.join(data, "config", "device.json")) as f:
            device = json.load(f)["device_id"]
        with sqlite3.connect(db) as conn:
            conn.execute("INSERT INTO work_sessions(id, mode, state, started_at, heartbeat_at, device_id) "
                         "VALUES ('s1', 'deep', 'running', 1000, 5000, ?)", (device,))
            conn.execute("INSERT INTO work_intervals(session_id, started_at) VALUES ('s1', 1000)")
            conn.execute("CREATE TRIGGER timer_stuck BEFORE UPDATE ON work_sessions "
                         "BEGIN SELECT RAISE(ABORT, 'the timer is stuck'); END")
        proc = self.start(data)
        try:
            self.assertTrue(self.desktop.wait_for_window("^Moraine$"), "the start goes on")
            name, labels = self.tray_menu()
            self.click_tray(name, dict((label, i) for i, label in labels)["Quit"])
            # A page still loading may not answer the flush: then the user is asked, and quits anyway.
            deadline = time.time() + 60
            while proc.poll() is None and time.time() < deadline:
                for dialog in self.desktop.windows_named("^Moraine could not save everything$"):
                    self.desktop.press_enter_in(dialog)
                time.sleep(0.5)
        finally:
            out, err = self.stop(proc)
            watcher.kill()
            watcher.wait()
        self.assertIn("[moraine] could not recover the work timer: database error: the timer is stuck\n", err)
        self.assertIn("[moraine] could not pause the work timer: database error: the timer is stuck\n", err)
        self.assertLess(err.index("could not recover"), err.index("could not pause"))

    def test_the_context_list_shows_the_folders_and_a_drag_refiles_a_context(self):
        data = self.desktop.data_dir("context-list")
        folder, loose = host_replies(data, [("folder_create", {"input": {"name": "Field kit"}}),
                                            ("context_create", {"input": {"title": "Compass check"}})])
        driver = Driver(self.desktop.env(data))
        try:
            driver.start(MORAINE)
            driver.wait_for("return document.readyState === 'complete' && !!window.__morBridge")
            centre = ("const el = document.querySelector(arguments[0]);"
                      "const r = el.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2];")
            row = '[data-context-row="%s"] > button' % loose["id"]
            target = '[data-folder-row="Field kit"] > div > button'
            driver.wait_for("return !!document.querySelector(%s) && !!document.querySelector(%s)"
                            % (json.dumps(row), json.dumps(target)))
            start = driver.script(centre, row)
            end = driver.script(centre, target)
            driver.mouse_drag([start, (start[0] + 12, start[1] - 4), (end[0], end[1] + 2), end])
            # The context now sits in the folder, which opened to show it.
            # The list is flat: the folder's row is open and the context's row is drawn as one of its rows.
            opened = '[data-folder-row="Field kit"][data-open]'
            inside = '[data-in-folder="Field kit"] [data-context-row="%s"]' % loose["id"]
            driver.wait_for("return !!document.querySelector(%s) && !!document.querySelector(%s)"
                            % (json.dumps(opened), json.dumps(inside)))
            stored = driver.first_answer("context_get", {"id": loose["id"]})
            self.assertEqual(stored["folder_id"], folder["id"])
            try:
                driver.screenshot(os.path.join(ARTIFACTS, "moraine-context-list.png"), timeout=20)
            except OSError as e:
                print("no screenshot: %s" % e, file=sys.stderr)
            driver.stop()
        finally:
            driver.close()

    def test_pages_bridge_events_and_storage(self):
        data = self.desktop.data_dir("pages")
        db = make_vault(data)
        with sqlite3.connect(db) as conn:
            conn.execute("INSERT INTO captures(id, raw_text, created_at, updated_at, deleted_at) "
                         "VALUES ('k1', 'smoke capture', 1, 1, 2)")
        driver = Driver(self.desktop.env(data))
        try:
            driver.start(MORAINE)
            driver.wait_for("return document.readyState === 'complete' && !!window.__morBridge")
            self.assertEqual(driver.script("return location.href"), "moraine://app/index.html")
            # Module scripts ran under the policy (they drew the frame); inline script and eval did not.
            driver.wait_for("return document.querySelectorAll('script[type=module]').length > 0 && "
                            "!!document.querySelector('nav[aria-label=\"Primary\"]')")
            self.assertIsNone(driver.script(
                "const s = document.createElement('script'); s.textContent = 'window.__inlineRan = 1';"
                "document.head.appendChild(s); return window.__inlineRan ?? null;"))
            self.assertEqual(driver.script("try { eval('1 + 1'); return 'ran'; } catch (e) { return e.name; }"),
                             "EvalError")
            info = driver.first_answer("vault_info")
            self.assertEqual(info["schema_version"], 27)
            changed = driver.async_script(
                "const done = arguments[arguments.length - 1];"
                "window.__morBridge.listen('mor://changed', (batch) => done(batch));"
                "window.__morBridge.invoke('trash_restore', {entity_type: 'capture', id: 'k1'});")
            self.assertEqual(changed["events"][0]["entity"], "capture")
            # Not the tutorial: the page marks its storage as the user's own.
            self.assertEqual(driver.script("return [window.__MOR_TUTORIAL__ ?? null, "
                                           "localStorage.getItem('mor-own-workspace')]"), [None, "1"])
            driver.script("localStorage.setItem('mor.smoke', 'kept'); return true;")
            try:
                # The frame as the real window draws it.
                driver.screenshot(os.path.join(ARTIFACTS, "moraine-main.png"), timeout=20)
            except OSError as e:
                # The picture is for people to look at; a snapshot that a loaded machine is slow to draw fails nothing.
                print("no screenshot: %s" % e, file=sys.stderr)
            time.sleep(1.5)  # page storage reaches the disk a moment after it is set
            driver.stop()
            time.sleep(1)
            driver.start(MORAINE)
            driver.wait_for("return document.readyState === 'complete'")
            self.assertEqual(driver.script("return localStorage.getItem('mor.smoke')"), "kept")
            driver.stop()
        finally:
            driver.close()

    def test_an_ai_apps_configuration_is_copied_to_the_clipboard(self):
        data = self.desktop.data_dir("ai-clients")
        make_vault(data)
        toast = "return [...document.querySelectorAll('[data-toast]')].some((t) => t.textContent === %s)"
        with TestKeyring() as keyring:
            driver = Driver(self.desktop.env(data, DBUS_SESSION_BUS_ADDRESS=keyring.address))
            try:
                driver.start(MORAINE)
                driver.wait_for("return !!document.querySelector('nav[aria-label=\"Primary\"]')")
                driver.keys(("Control", ","))
                driver.wait_for("return !!document.querySelector('[data-setting-mcp] [data-mcp-name]')")
                driver.script("document.querySelector('[data-mcp-name]').focus(); return true;")
                driver.keys("Desk helper", ("Enter",))
                driver.wait_for("return !!document.querySelector('[data-mcp-config] [data-mcp-json]')")
                shown = driver.script("return document.querySelector('[data-mcp-json]').textContent")
                self.assertEqual(json.loads(shown)["mcpServers"]["moraine"]["command"],
                                 os.path.join(os.path.dirname(os.path.realpath(MORAINE)), "mor-mcp"))
                driver.script("const config = document.querySelector('[data-mcp-config]');"
                              "[...config.querySelectorAll('button')].find((b) => b.textContent === 'Copy')"
                              ".focus(); return true;")
                driver.keys(("Enter",))
                driver.wait_for(toast % json.dumps("Copied. Paste it into your MCP client\u2019s configuration."))
                pasted = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env={"DISPLAY": self.desktop.display},
                                        capture_output=True, text=True, timeout=10).stdout
                self.assertEqual(pasted, shown)
                snapshot(driver, "moraine-ai-clients.png")
                driver.stop()
            finally:
                driver.close()

    def test_a_prompt_built_from_picked_thoughts_is_copied_to_the_clipboard(self):
        data = self.desktop.data_dir("build-prompt")
        make_vault(data)
        context = host_replies(data, [("context_create", {"input": {"title": "Glaze trials"}})])[0]
        calls = [("context_switch", {"to": context["id"]})]
        for text, kind in [("Which cone for the celadon?", "question"), ("Sieve the slip twice", "thought")]:
            calls.append(("entry_add", {"input": {"context_id": context["id"], "kind": kind, "body": text,
                                                  "parent_id": None}}))
        host_replies(data, calls)
        focus = ("const el = [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.trim() === arguments[1]);"
                 " if (!el) return false; el.focus(); return true;")
        driver = Driver(self.desktop.env(data))
        try:
            driver.start(MORAINE)
            driver.wait_for("return document.querySelectorAll('[data-stream-list] [data-entry]').length === 2")
            driver.script("document.querySelector('[data-context-header] button[aria-label=\"Context actions\"]').focus();"
                          " return true;")
            driver.keys(("Enter",))
            self.assertTrue(driver.wait_for("return !!document.querySelector('[role=menuitem]')"))
            self.assertTrue(driver.script(focus, "[role=menuitem]", "Build prompt\u2026"))
            driver.keys(("Enter",))
            self.assertTrue(driver.wait_for("return !!document.querySelector('[data-prompt-bar]')"))
            self.assertTrue(driver.script(focus, "[data-prompt-bar] button", "Select all visible"))
            driver.keys(("Enter",))
            self.assertTrue(driver.wait_for(
                "return document.querySelector('[data-prompt-count]').textContent === '2 selected'"))
            painted(driver)
            snapshot(driver, "moraine-prompt-bar.png")
            self.assertTrue(driver.script(focus, "[data-prompt-bar] button", "Generate prompt"))
            driver.keys(("Enter",))
            self.assertTrue(driver.wait_for("return !!document.querySelector('[data-prompt-action]')"))
            painted(driver)
            snapshot(driver, "moraine-prompt-choose.png")
            self.assertTrue(driver.script(focus, "[data-dialog] button", "Default"))
            driver.keys(("Enter",))
            self.assertTrue(driver.wait_for("return !!document.querySelector('[data-prompt-text]')"))
            shown = driver.script("return document.querySelector('[data-prompt-text]').value")
            # Both were added in the same instant, so either may come first.
            listed = shown.split("Thoughts:\n\n", 1)[1].splitlines()
            self.assertEqual(sorted(listed), ["- Question: Which cone for the celadon?", "- Sieve the slip twice"], shown)
            driver.script("document.querySelector('[data-prompt-copy]').focus(); return true;")
            driver.keys(("Enter",))
            copied = driver.wait_for("return [...document.querySelectorAll('[data-toast]')]"
                                     ".some((t) => t.textContent === 'Prompt copied')")
            painted(driver)
            snapshot(driver, "moraine-prompt-copied.png")
            self.assertTrue(copied, "the page did not say the prompt was copied")
            pasted = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env={"DISPLAY": self.desktop.display},
                                    capture_output=True, text=True, timeout=10).stdout
            self.assertEqual(pasted, shown)
            driver.stop()
        finally:
            driver.close()

    def test_the_conversion_dialog_asks_before_sending_and_then_shows_what_is_sent(self):
        data = self.desktop.data_dir("convert")
        make_vault(data)
        context = host_replies(data, [
            ("ai_connection_save", {"input": {"kind": "lm_studio", "name": "Workbench", "address": "http://127.0.0.1:9/v1",
                                              "model": "model-a", "context_tokens": 4096}}),
            ("context_create", {"input": {"title": "Cable car"}}),
        ])[1]
        host_replies(data, [("context_switch", {"to": context["id"]}),
                            ("entry_add", {"input": {"context_id": context["id"], "kind": "thought",
                                                     "body": "Order a second anchor", "parent_id": None}})])
        focus = ("const el = [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.trim() === arguments[1]);"
                 " if (!el) return false; el.focus(); return true;")
        # The connections' keys are looked up in a Secret Service of the test's own.
        with TestKeyring() as keyring:
            driver = Driver(self.desktop.env(data, DBUS_SESSION_BUS_ADDRESS=keyring.address))
            try:
                driver.start(MORAINE)
                driver.wait_for("return document.querySelectorAll('[data-stream-list] [data-entry]').length === 1")
                driver.script("document.querySelector('[data-context-header] button[aria-label=\"Context actions\"]').focus();"
                              " return true;")
                driver.keys(("Enter",))
                self.assertTrue(driver.wait_for("return !!document.querySelector('[role=menuitem]')"))
                self.assertTrue(driver.script(focus, "[role=menuitem]", "Convert to notebook\u2026"))
                driver.keys(("Enter",))
                self.assertTrue(driver.wait_for("return !!document.querySelector('[data-convert-permission]')"))
                text = driver.script("return document.querySelector('[data-convert-permission]').textContent")
                self.assertIn("Turning AI on also lets the AI apps you registered", text)
                painted(driver)
                snapshot(driver, "moraine-convert-permission.png")
                driver.script("document.querySelector('[data-convert-allow]').focus(); return true;")
                driver.keys(("Enter",))
                self.assertTrue(driver.wait_for("return !!document.querySelector('[data-convert-sent]')"))
                sent = driver.script("return document.querySelector('[data-convert-sent]').textContent")
                self.assertIn("1 thought, 0 answers, 0 notebook notes, 0 links", sent)
                painted(driver)
                snapshot(driver, "moraine-convert-setup.png")
                driver.stop()
            finally:
                driver.close()

    def test_a_conversion_runs_stops_resumes_and_its_draft_fetches_no_image(self):
        data = self.desktop.data_dir("convert-run")
        make_vault(data)
        provider, base = fake_provider()
        server, asked = web_server()
        try:
            image = "http://127.0.0.1:%d/chart.png" % server.server_address[1]
            notebook = "# Harbour notes\n## Tides\nSpring tides reach the wall [t1].\n\n![tide chart](%s)\n" % image
            slow = {"status": 200, "headers": [["Content-Type", "text/event-stream"]], "framing": "chunked",
                    "pieces": [sse_piece("word%d " % i) for i in range(200)], "pause_ms": 250, "after": "stall"}
            whole = {"status": 200, "headers": [["Content-Type", "text/event-stream"]], "framing": "chunked",
                     "pieces": [sse_piece(w) for w in re.split(r"(?<= )", notebook)] + [
                         'data: {"choices":[{"index":0,"delta":{},"finish_reason":"stop"}]}\n\n', "data: [DONE]\n\n"]}
            provider_call(provider, {"op": "script", "path": "/v1/chat/completions", "replies": [slow, whole]})
            connection = host_replies(data, [("ai_connection_save", {"input": {
                "kind": "lm_studio", "name": "Workbench", "address": base + "/v1", "model": "model-a",
                "context_tokens": 4096}})])[0]["connections"][-1]["id"]
            context = host_replies(data, [("context_create", {"input": {"title": "Harbour log"}})])[0]
            host_replies(data, [("context_switch", {"to": context["id"]}),
                                ("entry_add", {"input": {"context_id": context["id"], "kind": "thought",
                                                         "body": "Spring tides reach the wall", "parent_id": None}}),
                                ("ai_set_enabled", {"context_id": context["id"], "enabled": True}),
                                ("ai_destination_allow", {"context_id": context["id"], "connection_id": connection,
                                                          "confirm_local_network": False})])
            focus = ("const el = [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.trim() === arguments[1]);"
                     " if (!el) return false; el.focus(); return true;")
            press = "const el = document.querySelector(arguments[0]); if (!el || el.disabled) return false; el.focus(); return true;"
            with TestKeyring() as keyring:
                driver = Driver(self.desktop.env(data, DBUS_SESSION_BUS_ADDRESS=keyring.address))
                try:
                    driver.start(MORAINE)
                    driver.wait_for("return document.querySelectorAll('[data-stream-list] [data-entry]').length === 1")
                    driver.script("document.querySelector('[data-context-header] button[aria-label=\"Context actions\"]')"
                                  ".focus(); return true;")
                    driver.keys(("Enter",))
                    self.assertTrue(driver.wait_for("return !!document.querySelector('[role=menuitem]')"))
                    self.assertTrue(driver.script(focus, "[role=menuitem]", "Convert to notebook\u2026"))
                    driver.keys(("Enter",))
                    self.assertTrue(driver.wait_for("const el = document.querySelector('[data-convert-start]');"
                                                    " return !!el && !el.disabled"))
                    self.assertTrue(driver.script(press, "[data-convert-start]"))
                    driver.keys(("Enter",))
                    self.assertTrue(driver.wait_for("return !!document.querySelector('[data-convert-chars]')"),
                                    "the running view counts what arrives")
                    painted(driver)
                    snapshot(driver, "moraine-convert-running.png")
                    self.assertTrue(driver.script(press, "[data-convert-stop]"))
                    driver.keys(("Enter",))
                    self.assertTrue(driver.wait_for("const el = document.querySelector('[data-convert-resume]');"
                                                    " return !!el && !el.disabled"))
                    self.assertTrue(driver.script(press, "[data-convert-resume]"))
                    driver.keys(("Enter",))
                    reviewed = driver.wait_for("return !!document.querySelector('[data-draft-review] [data-draft-section]')",
                                               timeout=45)
                    self.assertTrue(reviewed, driver.script("return document.querySelector('[data-dialog]').textContent"))
                    self.assertTrue(driver.wait_for("return [...document.querySelectorAll('[data-draft-review] a')]"
                                                    ".some((a) => a.textContent === 'Image: tide chart')"))
                    self.assertEqual(driver.script("return document.querySelectorAll('[data-draft-review] img').length"), 0)
                    painted(driver)
                    snapshot(driver, "moraine-convert-review.png")
                    time.sleep(1)
                    self.assertEqual(asked, [])
                    driver.stop()
                finally:
                    driver.close()
        finally:
            server.shutdown()
            server.server_close()
            provider_call(provider, {"op": "quit"})
            provider.communicate(timeout=10)

    def test_a_stream_with_highlights_in_light_and_dark(self):
        data = self.desktop.data_dir("stream")
        make_vault(data)
        context = host_replies(data, [("context_create", {"input": {"title": "Pottery studio"}})])[0]
        body = "**Glaze** notes for the spring firing.\n\nThe second kiln runs hotter at the back."
        calls = [("context_switch", {"to": context["id"]})]
        for text, kind in [("Order more clay", "action"), ("Which cone for the celadon?", "question"), (body, "thought")]:
            calls.append(("entry_add", {"input": {"context_id": context["id"], "kind": kind, "body": text,
                                                  "parent_id": None}}))
        made = host_replies(data, calls)
        thought = made[-1]
        start = body.index("spring")
        host_replies(data, [("highlight_add", {"entry_id": thought["id"], "start": start, "end": start + 13,
                                               "color": "yellow"}),
                            ("highlight_add", {"entry_id": thought["id"], "start": body.index("hotter"),
                                               "end": body.index("hotter") + 6, "color": "blue"})])
        driver = Driver(self.desktop.env(data))
        try:
            driver.start(MORAINE)
            found = driver.wait_for("return document.querySelectorAll('[data-stream-list] mark.mor-hl').length === 2")
            self.assertTrue(found, "the stream shows both highlights")
            for theme in ["paper-dark", "paper-light"]:
                driver.script("localStorage.setItem('mor.theme', arguments[0]); window.dispatchEvent(new Event('focus'));"
                              " return true;", theme)
                driver.wait_for("return document.documentElement.getAttribute('data-theme') === '%s'" % theme)
                colour = driver.script("return getComputedStyle(document.querySelector('mark.mor-hl-yellow'))"
                                       ".backgroundColor")
                self.assertNotIn(colour, ("", "rgba(0, 0, 0, 0)", "transparent"))
                try:
                    driver.screenshot(os.path.join(ARTIFACTS, "moraine-stream-%s.png" % theme), timeout=45)
                except OSError as e:
                    print("no screenshot: %s" % e, file=sys.stderr)
            driver.stop()
        finally:
            driver.close()

    def test_the_context_header_saves_a_typed_title_and_shows_where_the_user_left_off(self):
        data = self.desktop.data_dir("context-header")
        make_vault(data)
        context = host_replies(data, [("context_create", {"input": {"title": "Tide tables"}})])[0]
        host_replies(data, [
            ("context_autosave", {"id": context["id"], "patch": {"next_action": "check the harbour clock"},
                                  "settle": True}),
            ("checkpoint_create", {"context_id": context["id"], "kind": "manual", "note": "Stopped at the pier"}),
        ])
        time.sleep(0.01)  # the thought comes after the checkpoint, not in its millisecond
        host_replies(data, [
            ("entry_add", {"input": {"context_id": context["id"], "kind": "thought", "body": "High water at six",
                                     "parent_id": None}}),
            ("context_switch", {"to": context["id"]}),
        ])
        driver = Driver(self.desktop.env(data))
        try:
            driver.start(MORAINE)
            card = "[data-context-header] section[aria-label='Where you left off']"
            self.assertTrue(driver.wait_for("return !!document.querySelector(%s)" % json.dumps(card)),
                            "the header shows the card")
            last = driver.script("return document.querySelector(arguments[0]).textContent", card + " [data-resume-last]")
            self.assertEqual(last, "You planned: check the harbour clock · 1 note since")
            # Typed as the page sees typing: the value set, an input event, then the field left.
            driver.script(
                "const input = document.querySelector('[data-context-header] input[aria-label=\"Context title\"]');"
                "input.focus();"
                "Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, 'Tide tables for May');"
                "input.dispatchEvent(new Event('input', {bubbles: true})); input.blur(); return true;")
            deadline = time.time() + 20
            while time.time() < deadline and driver.first_answer("context_get", {"id": context["id"]})["title"] != "Tide tables for May":
                time.sleep(0.2)
            self.assertEqual(driver.first_answer("context_get", {"id": context["id"]})["title"], "Tide tables for May")
            try:
                driver.screenshot(os.path.join(ARTIFACTS, "moraine-context-header.png"), timeout=30)
            except OSError as e:
                print("no screenshot: %s" % e, file=sys.stderr)
            driver.stop()
        finally:
            driver.close()

    def test_reader_mode_walks_the_stream_and_keeps_the_focused_row_in_view(self):
        data = self.desktop.data_dir("reader")
        make_vault(data)
        context = host_replies(data, [("context_create", {"input": {"title": "Outwash plain survey"}})])[0]
        calls = [("context_switch", {"to": context["id"]})]
        for i in range(40):
            kind = "question" if i % 7 == 3 else "thought"
            calls.append(("entry_add", {"input": {"context_id": context["id"], "kind": kind,
                                                  "body": "Braided channel reading %d" % (i + 1), "parent_id": None}}))
        host_replies(data, calls)
        alt, arrow_up = "\ue00a", "\ue013"
        driver = Driver(self.desktop.env(data))
        try:
            driver.start(MORAINE)
            self.assertTrue(driver.wait_for("return document.querySelectorAll('[data-stream-list] [data-entry]')"
                                            ".length === 40"), "the stream shows its thoughts")
            driver.press_keys((alt, "r"))
            self.assertTrue(driver.wait_for("return !!document.querySelector('.mor-reader-focus')"),
                            "Alt+R puts the focus on a thought")
            first = driver.script("return document.querySelector('.mor-reader-focus').getAttribute('data-entry')")
            driver.press_keys(*[(arrow_up,)] * 25)
            moved = driver.wait_for("const box = document.querySelector('[data-stream-list]').getBoundingClientRect();"
                                    "const row = document.querySelector('.mor-reader-focus');"
                                    "if (!row || row.getAttribute('data-entry') === '%s') return false;"
                                    "const line = row.firstElementChild.getBoundingClientRect();"
                                    "return line.top >= box.top && line.bottom <= box.bottom;" % first, timeout=20)
            self.assertTrue(moved, "the focus moved up and its row is in view")
            snapshot(driver, "moraine-reader.png")
            driver.stop()
        finally:
            driver.close()

    def test_a_long_inbox_draws_the_rows_in_view_and_keeps_the_keyboard_focus_in_view(self):
        data = self.desktop.data_dir("inbox-long")
        make_vault(data)
        host_replies(data, [("capture_create", {"input": {"text": "Chore %03d" % i, "source": "app"}})
                            for i in range(1, 301)])
        driver = Driver(self.desktop.env(data))
        try:
            driver.start(MORAINE)
            driver.wait_for("return !!document.querySelector('nav[aria-label=\"Primary\"]')")
            # The host makes its captures side by side: the Inbox's order is the list's, read back.
            order = [t["capture"]["text"] for t in
                     driver.first_answer("capture_list", {"filter": {"state": "inbox", "limit": -1}})]
            top, hundred_on = order[0], order[100]
            driver.script("[...document.querySelectorAll('nav[aria-label=\"Primary\"] button')]"
                          ".find((b) => b.textContent.startsWith('Inbox')).click(); return true;")
            row = "[data-task-row][data-task=\"%s\"]"
            driver.wait_for("return !!document.querySelector('%s')" % (row % top))
            drawn = driver.script("return document.querySelectorAll('[data-task-row]').length")
            self.assertTrue(3 < drawn < 60, drawn)
            # A real click, so the list takes the keyboard.
            text = driver.script("const r = document.querySelector('%s .mor-thought-text')"
                                 ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2];" % (row % top))
            driver.mouse_drag([text])
            driver.wait_for("return document.querySelector('[data-task-row][data-focus]')?.dataset.task === '%s'" % top)
            driver.keys("j" * 100)
            focus = driver.wait_for(
                "const row = document.querySelector('[data-task-row][data-focus]');"
                "if (!row || row.dataset.task !== arguments[0]) return null;"
                "const area = document.querySelector('[data-inbox-list]').getBoundingClientRect();"
                "const box = row.getBoundingClientRect();"
                "return box.top >= area.top - 1 && box.bottom <= area.bottom + 1 ? row.dataset.task : null;"
                .replace("arguments[0]", "'%s'" % hundred_on), timeout=20)
            self.assertEqual(focus, hundred_on)
            self.assertLess(driver.script("return document.querySelectorAll('[data-task-row]').length"), 60)
            snapshot(driver, "moraine-inbox-long.png")
            driver.stop()
        finally:
            driver.close()

    def test_the_inbox_plays_a_voice_note_through_the_sound_system(self):
        data = self.desktop.data_dir("inbox-voice")
        make_vault(data)
        stored = host_put_blob(data, os.path.join(FIXTURES, "tone.webm"))
        host_replies(data, [("capture_create", {"input": {"text": "", "source": "app", "audio_sha256": stored["sha256"],
                                                          "audio_mime": "audio/webm;codecs=opus", "audio_ms": 1100}}),
                            ("capture_create", {"input": {"text": "Sweep the porch", "source": "app"}})])
        # A sink that needs no sound card, chosen before any other.
        driver = Driver(self.desktop.env(data, GST_PLUGIN_FEATURE_RANK="fakeaudiosink:MAX"))
        try:
            driver.start(MORAINE)
            driver.wait_for("return !!document.querySelector('nav[aria-label=\"Primary\"]')")
            driver.script("[...document.querySelectorAll('nav[aria-label=\"Primary\"] button')]"
                          ".find((b) => b.textContent.startsWith('Inbox')).click(); return true;")
            driver.wait_for("return !!document.querySelector('[aria-label=\"Play voice note\"]')")
            # The player is watched from outside: which addresses it plays, whether it ends, which addresses go.
            driver.script(
                "const seen = window.__voice = {sources: [], revoked: [], ended: false, errors: []};"
                "const revoke = URL.revokeObjectURL.bind(URL);"
                "URL.revokeObjectURL = (u) => { seen.revoked.push(u); revoke(u); };"
                "const Real = window.Audio;"
                "window.Audio = function (src) { const a = new Real(src); seen.sources.push(src.slice(0, 40));"
                "  a.addEventListener('ended', () => setTimeout(() => { seen.ended = true; }, 0));"
                "  a.addEventListener('error', () => seen.errors.push(a.error && a.error.code));"
                "  return a; };"
                "return true;")
            button = driver.script("const r = document.querySelector('[aria-label=\"Play voice note\"]')"
                                   ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2];")
            driver.mouse_drag([button])  # a real click: the page may play sound only after one
            ended = driver.wait_for("return window.__voice.ended", timeout=20)
            played = driver.script("return window.__voice")
            self.assertTrue(ended, played)
            self.assertTrue(played["sources"][0].startswith("blob:"), played)
            self.assertIn(played["sources"][0], [u[:40] for u in played["revoked"]])
            self.assertIsNone(driver.script("return [...document.querySelectorAll('[data-toast]')]"
                                            ".find((t) => t.textContent.includes('Could not play')) ?? null"))
            snapshot(driver, "moraine-inbox.png")
            driver.stop()
        finally:
            driver.close()


    def test_a_notebook_panel_shows_its_tree_and_a_rendered_note(self):
        data = self.desktop.data_dir("notebook")
        make_vault(data)
        context = host_replies(data, [("context_create", {"input": {"title": "Apiary"}})])[0]
        notebook = host_replies(data, [("context_switch", {"to": context["id"]}),
                                       ("exploration_create", {"thought_id": None})])[1]
        detail, = host_replies(data, [("exploration_rename", {"id": notebook, "title": "Beekeeping log"})])
        first = detail["notes"][0]["id"]
        body = "## Spring inspection\n\n- **Queen** seen on frame 4\n- [x] added a super\n\n> Calm colony, light smoke."
        made = host_replies(data, [
            ("exploration_note_save", {"id": first, "patch": {"title": "Hive one", "body": body}, "settle": True}),
            ("exploration_note_add", {"exploration_id": notebook, "parent_id": None, "title": "Hive two"})])
        host_replies(data, [("exploration_note_add", {"exploration_id": notebook, "parent_id": made[1]["id"],
                                                      "title": "Swarm watch"})])
        workspace = {"v": 2, "instances": {
            "p_1": {"id": "p_1", "type": "context", "subject": None, "state": {}},
            "p_2": {"id": "p_2", "type": "exploration", "subject": {"kind": "exploration", "id": notebook},
                    "state": {"note": first, "mode": "read"}}},
            "roles": {"primary": "p_1", "composer": "p_1"}, "layout": None, "closed": [],
            "sidebar": {"visible": False, "width": 272}}
        driver = Driver(self.desktop.env(data))
        try:
            driver.start(MORAINE)
            driver.wait_for("return document.readyState === 'complete' && !!window.__morBridge")
            # Leaving the page saves its own workspace, on a busy machine as late as its last
            # moment; this one is written at the very end, after that.
            driver.script("const ws = arguments[0];"
                          "addEventListener('unload', () => localStorage.setItem('mor.workspace', ws));"
                          "return true;", json.dumps(workspace))
            driver.navigate(driver.script("return location.href"))
            # The notebook's group maximized, so that the panel has room for its tree.
            driver.wait_for("const header = [...document.querySelectorAll('.dv-tabs-and-actions-container')]"
                            ".find((h) => h.querySelector('[data-panel-tab=p_2]'));"
                            "const button = header && header.querySelector('[aria-label=\"Maximize this panel\"]');"
                            "if (button) button.click(); return !!button;")
            shown = driver.wait_for(
                "const view = document.querySelector('[data-notebook-view]');"
                "const reader = view && view.querySelector('[data-note-reader] .md h2');"
                "const rows = view ? view.querySelectorAll('[role=tree] [data-note-title]') : [];"
                "return reader && rows.length === 3 && {"
                "  rows: [...rows].map((b) => b.textContent),"
                "  heading: reader.textContent,"
                "  bold: view.querySelectorAll('[data-note-reader] strong').length};")
            self.assertEqual(shown["rows"], ["Hive one", "Hive two", "Swarm watch"])
            self.assertEqual(shown["heading"], "Spring inspection")
            self.assertEqual(shown["bold"], 1)
            snapshot(driver, "moraine-notebook.png")
            driver.stop()
        finally:
            driver.close()

    def test_knowledge_finds_a_note_by_its_words(self):
        data = self.desktop.data_dir("knowledge")
        make_vault(data)
        notebook = host_replies(data, [("exploration_create", {})])[0]
        detail = host_replies(data, [("exploration_rename", {"id": notebook, "title": "Beekeeping"}),
                                     ("exploration_get", {"id": notebook})])[1]
        note = detail["notes"][0]["id"]
        host_replies(data, [("exploration_note_save", {"id": note, "settle": True, "patch": {
            "title": "Swarm season", "body": "Check the **hives** weekly from April.\n\nKeep a spare box ready."}})])
        driver = Driver(self.desktop.env(data))
        try:
            driver.start(MORAINE)
            driver.wait_for("return !!document.querySelector('nav[aria-label=\"Primary\"]')")
            driver.script("""
                const rail = document.querySelector('nav[aria-label="Primary"]');
                [...rail.querySelectorAll('button')].find((b) => b.textContent.startsWith('Knowledge')).click();
                return true;""")
            self.assertTrue(driver.wait_for("return !!document.querySelector('[data-knowledge-notice]')"),
                            "the Knowledge view tells where its search stands")
            driver.script("""
                const box = document.querySelector('[data-knowledge-view] input[type="search"]');
                Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(box, 'hives');
                box.dispatchEvent(new Event('input', { bubbles: true }));
                return true;""")
            found = driver.wait_for("return !!document.querySelector('[data-knowledge-hit=\"%s\"] mark')" % note)
            self.assertTrue(found, "the note is found with its word marked")
            row = driver.script("return document.querySelector('[data-knowledge-hit=\"%s\"]').textContent" % note)
            self.assertIn("Swarm season", row)
            self.assertIn("in Beekeeping", row)
            try:
                driver.screenshot(os.path.join(ARTIFACTS, "moraine-knowledge.png"), timeout=45)
            except OSError as e:
                print("no screenshot: %s" % e, file=sys.stderr)
            driver.stop()
        finally:
            driver.close()

    def test_a_thought_opened_from_switch_mode_is_shown_in_the_main_window(self):
        data = self.desktop.data_dir("switch-reveal")
        make_vault(data)
        quarry, tea = host_replies(data, [("context_create", {"input": {"title": "Quarry log"}}),
                                          ("context_create", {"input": {"title": "Tea garden"}})])
        calls = []
        for n in range(1, 401):
            body = "Pumice vein found at bench 200" if n == 200 else "Bench reading %d" % n
            calls.append(("entry_add", {"input": {"context_id": quarry["id"], "kind": "thought", "body": body,
                                                  "parent_id": None}}))
        calls.append(("entry_add", {"input": {"context_id": tea["id"], "kind": "thought", "body": "Prune the hedge",
                                              "parent_id": None}}))
        calls.append(("context_switch", {"to": tea["id"]}))
        made = host_replies(data, calls)
        sought = next(e for e in made if isinstance(e, dict) and e.get("body", "").startswith("Pumice"))
        driver = Driver(self.desktop.env(data))
        try:
            driver.start(MORAINE)
            driver.wait_for("return !!document.querySelector('[data-stream-list=\"%s\"] [data-entry]')" % tea["id"])
            # The flash lasts under two seconds: the page notes it when it comes.
            driver.script("""
                const id = arguments[0];
                window.__flashed = false;
                new MutationObserver(() => {
                  const row = document.querySelector(`[data-entry="${id}"]`);
                  if (row && row.classList.contains('mor-flash')) window.__flashed = true;
                }).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
                return true;""", sought["id"])
            main, _ = self.open_capture_bar(driver, mode="switch")
            driver.keys("pumice")
            driver.wait_for("return !!document.querySelector('[data-switch-rows] [data-row-kind=note]')")
            driver.keys("\ue007")
            driver.switch_to_window(main)
            in_view = driver.wait_for("""
                const box = document.querySelector('[data-stream-list="%s"]');
                const row = box && box.querySelector('[data-entry="%s"]');
                if (!row || !window.__flashed) return false;
                const b = box.getBoundingClientRect(), r = row.getBoundingClientRect();
                return r.top >= b.top && r.bottom <= b.bottom;""" % (quarry["id"], sought["id"]), timeout=30)
            self.assertTrue(in_view, "the thought is in view in its context's stream and was flashed")
            snapshot(driver, "moraine-switch-reveal.png")
            driver.stop()
        finally:
            driver.close()


class SmokeUnderAWindowManager(unittest.TestCase):
    """The real moraine under openbox on a desktop with no tray host, as on a stock desktop without one:
    nothing there could bring a hidden window back."""

    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop(window_manager=True)
        os.makedirs(ARTIFACTS, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()

    setUp = Smoke.setUp
    start_main_window = Smoke.start_main_window
    startup_label = Smoke.startup_label
    program_runs = Smoke.program_runs

    def click(self, driver, window, selector):
        """A real click, through the window manager, in the middle of the page's element."""
        x, y = driver.script("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                             "return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];", selector)
        subprocess.run(["xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1"],
                       env={"DISPLAY": self.desktop.display}, check=True)

    def wait_until_ended(self, driver, timeout=30):
        deadline = time.time() + timeout
        while self.program_runs(driver) and time.time() < deadline:
            self.assertEqual(self.desktop.windows_named("^Moraine could not save everything$"), [])
            time.sleep(0.2)
        self.assertFalse(self.program_runs(driver), "the program ends")

    def test_closing_the_tutorial_starts_the_users_own_program_with_its_window_shown(self):
        data = self.desktop.data_dir("tutorial-close")
        driver = Driver(self.desktop.env(data))
        own = []
        try:
            driver.start(MORAINE, ["--tutorial"])
            driver.wait_for("return document.readyState === 'complete' && "
                            "!!document.querySelector('.mor-titlebar [aria-label=Close]')")
            tutorial = self.desktop.wait_for_titled("Moraine \u2014 Tutorial")
            self.assertTrue(tutorial, "the tutorial's window shows")
            before = set(self.desktop.windows_named("^Moraine$"))
            self.click(driver, tutorial[0], ".mor-titlebar [aria-label=Close]")
            self.wait_until_ended(driver)
            deadline = time.time() + 60
            while not own and time.time() < deadline:
                own = sorted(set(self.desktop.windows_named("^Moraine$")) - before)
                time.sleep(0.2)
            self.assertTrue(own, "the user's own program starts with its window shown")
        finally:
            for window in own:
                pid = subprocess.run(["xdotool", "getwindowpid", window], env={"DISPLAY": self.desktop.display},
                                     capture_output=True, text=True).stdout.strip()
                if pid:
                    os.kill(int(pid), 9)
            driver.close()

    def test_closing_the_main_window_quits_keeping_the_paused_timer_and_a_typed_draft(self):
        data = self.desktop.data_dir("close-quits")
        vault_with_active_context(data, "Seed trays")
        composer = "document.querySelector('[aria-label=\"Write a thought\"]')"
        draft = "Prick out the seedlings"
        driver = Driver(self.desktop.env(data))
        try:
            main = next(iter(self.start_main_window(driver)))
            self.assertEqual(self.startup_label(driver, "moraine-settings-no-tray.png"),
                             "Launch at login, with its window open")
            driver.wait_for("return !!document.querySelector('.mor-titlebar .mor-timer button[data-timer=idle]')")
            driver.script("document.querySelector('.mor-timer button').dispatchEvent("
                          "new KeyboardEvent('keydown', {key: 'Enter', bubbles: true})); return true;")
            driver.wait_for("const start = [...document.querySelectorAll('[role=menuitem]')]"
                            ".find((i) => i.textContent === 'Start Deep Work'); if (start) start.click(); return !!start;")
            driver.wait_for("return !!document.querySelector('.mor-timer button[data-timer=running][data-mode=deep]')")
            driver.keys(("Escape",))  # the timer's menu closes
            driver.wait_for("return !document.querySelector('[role=menuitem]')")
            driver.wait_for("const c = %s; if (c) c.focus(); return document.activeElement === c;" % composer)
            driver.keys(draft)
            driver.wait_for("return %s.value === %s" % (composer, json.dumps(draft)))
            self.click(driver, main, ".mor-titlebar [aria-label=Close]")
            self.wait_until_ended(driver)
        finally:
            driver.close()
        self.assertEqual(work_sessions(data), [("deep", "paused", 0)], "quitting paused the running session")
        driver = Driver(self.desktop.env(data))
        try:
            self.start_main_window(driver)
            # The composer may first be drawn before the active context is known; the draft is its context's.
            driver.wait_for("const c = %s; return c && c.value === %s" % (composer, json.dumps(draft)))
            driver.stop()
        finally:
            driver.close()



def set_look(driver, theme, text_percent):
    """Stores a theme and a text size as the Settings do, and applies them as the page does."""
    driver.script("localStorage.setItem('mor.theme', arguments[0]);"
                  "localStorage.setItem('mor.font-size', String(arguments[1]));"
                  "document.documentElement.style.setProperty('--mor-fs', String(arguments[1] / 100));"
                  "window.dispatchEvent(new Event('focus')); return true;", theme, text_percent)
    driver.wait_for("return document.documentElement.getAttribute('data-theme') === '%s'"
                    % ("glass" if theme.startswith("glass") else theme))


def set_window_size(driver, width, height):
    """Resizes the main window; gives the page's new inner size once it has taken it."""
    driver._call("POST", "/session/%s/window/rect" % driver.session, {"x": 0, "y": 0, "width": width, "height": height})
    return driver.wait_for("return innerWidth === %d && [innerWidth, innerHeight]" % width)


# What of an element's content lies beside its box: the descendants that stick out of it
# sideways (each as tag, start of its text, its left and right edge) and how far it scrolls sideways.
SIDEWAYS = """
const root = document.querySelector(arguments[0]);
const box = root.getBoundingClientRect();
const out = [...root.querySelectorAll('*')].map((e) => [e, e.getBoundingClientRect()])
  .filter(([, b]) => b.width > 0 && b.height > 0 && (b.left < box.left - 1 || b.right > box.right + 1))
  .map(([e, b]) => [e.tagName, (e.textContent || '').slice(0, 40), Math.round(b.left), Math.round(b.right)]);
return {width: Math.round(box.width), out: out, scrolls: root.scrollWidth - root.clientWidth};
"""


class SmokeNarrowAndLargeText(unittest.TestCase):
    """Views in a panel as narrow as the workspace makes one, with the text at its largest, in the glass themes.
    A desktop of their own, so that the looks they store stay out of the other cases' page storage."""

    setUpClass = Smoke.__dict__["setUpClass"]
    tearDownClass = Smoke.__dict__["tearDownClass"]
    setUp = Smoke.setUp

    def assertInside(self, driver, selector):
        seen = driver.script(SIDEWAYS, selector)
        self.assertEqual((seen["out"], seen["scrolls"]), ([], 0), "%s: %r" % (selector, seen))
        return seen

    def test_a_proposal_and_its_notice_keep_their_lines_inside_a_narrow_panel(self):
        data = self.desktop.data_dir("narrow-proposal")
        driver = Driver(self.desktop.env(data))
        try:
            driver.start(MORAINE, ["--tutorial"])
            driver.wait_for("return !!document.querySelector('[data-proposal-bell]') && "
                            "!!document.querySelector('[data-tutorial-guide]')", timeout=45)
            # The narrowest window leaves the guide and one column of panels at their least.
            set_window_size(driver, 920, 900)
            driver.wait_for("return document.querySelector('[data-panel-type=context][data-panel]')"
                            ".getBoundingClientRect().width <= 380")
            set_look(driver, "glass", 130)
            # The context's own list of its proposals, opened in the header.
            driver.script("[...document.querySelectorAll('[data-context-proposals] button')]"
                          ".find((b) => b.textContent.trim().startsWith('Proposals')).click(); return true;")
            driver.wait_for("return !!document.querySelector('[data-context-proposal]')")
            edges = driver.script(
                "const panel = document.querySelector('[data-context-proposals]').closest('[data-panel][data-panel-type]')"
                "  .getBoundingClientRect();"
                "return {width: panel.width, beyond: Math.max(...[...document.querySelectorAll("
                "  '[data-context-proposals], [data-context-proposal]')].map((e) => e.getBoundingClientRect().right))"
                "  - panel.right};")
            self.assertLessEqual(edges["width"], 380, "the context's panel stays narrow")
            self.assertLessEqual(edges["beyond"], 1, "the list ends inside its panel")
            driver.script("document.querySelector('[data-proposal-bell]').dispatchEvent(new PointerEvent("
                          "'pointerdown', {bubbles: true, button: 0, pointerType: 'mouse'})); return true;")
            driver.wait_for("return !!document.querySelector('[data-proposal-preview]')")
            preview = driver.script(
                "const p = document.querySelector('[data-proposal-preview]');"
                "const line = parseFloat(getComputedStyle(p).lineHeight);"
                "return {cut: p.scrollWidth - p.clientWidth, lines: Math.round(p.getBoundingClientRect().height / line)};")
            self.assertEqual(preview["cut"], 0, "the preview wraps rather than running past its entry")
            self.assertLessEqual(preview["lines"], 2)
            self.assertInside(driver, "[role=menu]")
            painted(driver)
            snapshot(driver, "moraine-narrow-bell.png")
            driver.script("document.querySelector('[data-proposal-notice]').closest('[role=menuitem]').click();"
                          "return true;")
            driver.wait_for("return document.querySelectorAll('[data-proposal-panel] [data-draft-sources]').length > 0",
                            timeout=45)
            seen = self.assertInside(driver, "[data-proposal-panel]")
            self.assertLessEqual(seen["width"], 380, "the proposal's panel is a narrow one")
            painted(driver)
            snapshot(driver, "moraine-narrow-proposal.png")
            driver.stop()
        finally:
            driver.close()

    def test_the_conversion_dialog_keeps_a_long_name_and_its_footer_inside_at_large_text(self):
        data = self.desktop.data_dir("narrow-convert")
        make_vault(data)
        provider, base = fake_provider()
        try:
            sections = "".join("## Survey point %d\nThe wall at point %d settles [t1].\n\n" % (i, i) for i in range(1, 9))
            whole = {"status": 200, "headers": [["Content-Type", "text/event-stream"]], "framing": "chunked",
                     "pieces": [sse_piece("# Sea wall survey\n"), sse_piece(sections),
                                'data: {"choices":[{"index":0,"delta":{},"finish_reason":"stop"}]}\n\n', "data: [DONE]\n\n"]}
            provider_call(provider, {"op": "script", "path": "/v1/chat/completions", "replies": [whole]})
            name = "Workbench model in the back office, the one beside the plotter and the tide charts"
            connection = host_replies(data, [("ai_connection_save", {"input": {
                "kind": "lm_studio", "name": name, "address": base + "/v1", "model": "model-a",
                "context_tokens": 4096}})])[0]["connections"][-1]["id"]
            context = host_replies(data, [("context_create", {"input": {"title": "Sea wall"}})])[0]
            host_replies(data, [("context_switch", {"to": context["id"]}),
                                ("entry_add", {"input": {"context_id": context["id"], "kind": "thought",
                                                         "body": "The wall settles at the north end", "parent_id": None}})])
            press = ("const el = document.querySelector(arguments[0]); if (!el || el.disabled) return false;"
                     " el.focus(); return true;")
            with TestKeyring() as keyring:
                driver = Driver(self.desktop.env(data, DBUS_SESSION_BUS_ADDRESS=keyring.address))
                try:
                    driver.start(MORAINE)
                    driver.wait_for("return document.querySelectorAll('[data-stream-list] [data-entry]').length === 1")
                    set_window_size(driver, 920, 560)
                    set_look(driver, "glass-dark", 130)
                    driver.script("document.querySelector('[data-context-header] button[aria-label=\"Context actions\"]')"
                                  ".focus(); return true;")
                    driver.keys(("Enter",))
                    driver.wait_for("const item = [...document.querySelectorAll('[role=menuitem]')]"
                                    ".find((e) => e.textContent.trim() === 'Convert to notebook\u2026');"
                                    "if (item) item.focus(); return !!item;")
                    driver.keys(("Enter",))
                    driver.wait_for("return !!document.querySelector('[data-convert-allow]')")
                    self.assertIn(name, driver.script("return document.querySelector('[data-convert-allow]').textContent"))
                    self.assertInside(driver, "[data-convert-permission]")
                    painted(driver)
                    snapshot(driver, "moraine-narrow-convert-allow.png")
                    self.assertTrue(driver.script(press, "[data-convert-allow]"))
                    driver.keys(("Enter",))
                    driver.wait_for("const el = document.querySelector('[data-convert-start]'); return !!el && !el.disabled")
                    self.assertTrue(driver.script(press, "[data-convert-start]"))
                    driver.keys(("Enter",))
                    driver.wait_for("return document.querySelectorAll('[data-draft-review] [data-draft-section]').length === 8",
                                    timeout=45)
                    # Half-way down, the footer reaches the bottom of the scrolled area: no section shows beneath it.
                    gap = driver.script(
                        "const footer = document.querySelector('[data-draft-footer]');"
                        "const scroller = footer.closest('[data-draft-review]').parentElement;"
                        "if (scroller.scrollHeight < scroller.clientHeight * 2) return null;"
                        "scroller.scrollTop = scroller.scrollHeight / 2 - scroller.clientHeight / 2;"
                        "return scroller.getBoundingClientRect().bottom - footer.getBoundingClientRect().bottom;")
                    self.assertIsNotNone(gap, "the sections fill more than two screens")
                    self.assertLess(abs(gap), 1, "the footer stops %s px short of the bottom" % gap)
                    self.assertInside(driver, "[data-draft-review]")
                    painted(driver)
                    snapshot(driver, "moraine-narrow-convert-review.png")
                    driver.stop()
                finally:
                    driver.close()
        finally:
            provider_call(provider, {"op": "quit"})
            provider.communicate(timeout=10)


if __name__ == "__main__":
    unittest.main(verbosity=2)
