"""Just enough of the WebDriver protocol to drive moraine through
WebKitWebDriver: start a session on our own binary, run scripts, drag with
the mouse, take a screenshot."""
import base64
import os
import signal
import json
import socket
import subprocess
import time
import urllib.error
import urllib.request


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Driver:
    def __init__(self, env, stderr=None):
        """`stderr`: a file that receives the program's standard error (it goes through the driver)."""
        self.port = free_port()
        # Its own process group, so the program it starts goes with it at the end.
        self.proc = subprocess.Popen(["WebKitWebDriver", "--port=%d" % self.port], env=env, start_new_session=True,
                                     stdout=subprocess.DEVNULL, stderr=stderr or subprocess.DEVNULL)
        deadline = time.time() + 20
        while time.time() < deadline:
            try:
                self._call("GET", "/status")
                return
            except OSError:
                time.sleep(0.1)
        raise RuntimeError("WebKitWebDriver did not start")

    def _call(self, method, path, body=None, timeout=60):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request("http://127.0.0.1:%d%s" % (self.port, path), data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(req, timeout=timeout) as r:
            return json.loads(r.read() or b"{}")

    def start(self, binary, args=()):
        # The browser is told to accept the session by its own switch.
        options = {"binary": binary, "args": ["--automation", *args]}
        caps = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": options}}}
        reply = self._call("POST", "/session", caps)
        self.session = reply["value"]["sessionId"]

    def navigate(self, url):
        """Loads `url` in the window and waits for it, as a user's navigation would."""
        self._call("POST", "/session/%s/url" % self.session, {"url": url})

    def script(self, source, *args):
        return self._call("POST", "/session/%s/execute/sync" % self.session, {"script": source, "args": list(args)})["value"]

    def async_script(self, source, *args):
        return self._call("POST", "/session/%s/execute/async" % self.session, {"script": source, "args": list(args)})["value"]

    def switch_to_frame(self, index):
        """Runs later scripts in the page's frame number `index`; None goes back to the top."""
        self._call("POST", "/session/%s/frame" % self.session, {"id": index})

    def wait_for(self, source, timeout=30):
        deadline = time.time() + timeout
        last = None
        while time.time() < deadline:
            try:
                last = self.script(source)
            except urllib.error.HTTPError as error:
                # A script run while the first page is still being set up can fail; ask again.
                last = error
            else:
                if last:
                    return last
            time.sleep(0.2)
        raise AssertionError("timed out waiting for: %s (last: %r)" % (source, last))

    def first_answer(self, cmd, args=None):
        """A page call's answer, the call sent again every 200 ms while the program's state is not ready."""
        return self.async_script(
            "const [cmd, args, done] = arguments;"
            "const ask = () => window.__morBridge.invoke(cmd, args).then(done, () => setTimeout(ask, 200));"
            "ask();", cmd, args or {})

    def window_handles(self):
        return self._call("GET", "/session/%s/window/handles" % self.session)["value"]

    def current_window(self):
        return self._call("GET", "/session/%s/window" % self.session)["value"]

    def switch_to_window(self, handle):
        """Runs later scripts, keys and screenshots in the page of window `handle`."""
        self._call("POST", "/session/%s/window" % self.session, {"handle": handle})

    def keys(self, *presses):
        """Types each press into the focused element: a text, or a chord such as ("Control", "m")."""
        names = {"Control": "\ue009", "Shift": "\ue008", "Enter": "\ue007", "Escape": "\ue00c", "Backspace": "\ue003"}
        steps = []
        for press in presses:
            if isinstance(press, tuple):
                held = [names.get(k, k) for k in press]
                steps += [{"type": "keyDown", "value": k} for k in held]
                steps += [{"type": "keyUp", "value": k} for k in reversed(held)]
            else:
                for ch in press:
                    steps += [{"type": "keyDown", "value": names.get(ch, ch)}, {"type": "keyUp", "value": names.get(ch, ch)}]
        keyboard = {"type": "key", "id": "keyboard", "actions": steps}
        self._call("POST", "/session/%s/actions" % self.session, {"actions": [keyboard]})

    def mouse_drag(self, points):
        """Presses the mouse at the first (x, y) of the page, moves through the others and releases it."""
        (x, y), rest = points[0], points[1:]
        steps = [{"type": "pointerMove", "x": int(x), "y": int(y), "origin": "viewport", "duration": 0},
                 {"type": "pointerDown", "button": 0}]
        steps += [{"type": "pointerMove", "x": int(px), "y": int(py), "origin": "viewport", "duration": 80}
                  for px, py in rest]
        steps += [{"type": "pause", "duration": 120}, {"type": "pointerUp", "button": 0}]
        mouse = {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": steps}
        self._call("POST", "/session/%s/actions" % self.session, {"actions": [mouse]})

    def press_keys(self, *chords):
        """Types each chord (a tuple of WebDriver key values held together) as real key presses."""
        steps = []
        for chord in chords:
            steps += [{"type": "keyDown", "value": k} for k in chord]
            steps += [{"type": "keyUp", "value": k} for k in reversed(chord)]
        keyboard = {"type": "key", "id": "keyboard", "actions": steps}
        self._call("POST", "/session/%s/actions" % self.session, {"actions": [keyboard]})

    def screenshot(self, path, timeout=60):
        png = self._call("GET", "/session/%s/screenshot" % self.session, timeout=timeout)["value"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(png))

    def stop(self):
        try:
            self._call("DELETE", "/session/%s" % self.session)
        except OSError:
            pass

    def close(self):
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.proc.wait()
