"""A private desktop for smoke tests: Xvfb on a display it picks itself, with
openbox managing its windows when asked, and helpers to start the real moraine
with its own data folder."""
import os
import shutil
import subprocess
import tempfile
import time


def end(process):
    """Asks `process` to end and kills it when it hangs; true when it ended by itself."""
    process.terminate()
    try:
        process.wait(timeout=10)
        return True
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return False


def display_in_use(number):
    """Whether anything holds display `number`: its lock file, its socket file, or a
    listener on its abstract socket, which leaves no file behind."""
    if os.path.exists("/tmp/.X%d-lock" % number) or os.path.exists("/tmp/.X11-unix/X%d" % number):
        return True
    try:
        with open("/proc/net/unix") as f:
            return any(line.rstrip().endswith("@/tmp/.X11-unix/X%d" % number) for line in f)
    except OSError:
        return True


def free_display(first=90, last=999):
    """The first display number from `first` on that nothing holds; never :0."""
    for number in range(max(first, 1), last + 1):
        if not display_in_use(number):
            return number
    raise RuntimeError("no free display between :%d and :%d" % (first, last))


class Desktop:
    def __init__(self, window_manager=False, display=None):
        """`window_manager`: start openbox on the display; `display`: the number of a
        display to start Xvfb on; none lets Xvfb pick the first free one."""
        self.root = tempfile.mkdtemp(prefix="mor-smoke-")
        self.window_manager = None
        read_fd, write_fd = os.pipe()
        where = [] if display is None else [":%d" % display]
        self.xvfb = subprocess.Popen(
            ["Xvfb", *where, "-displayfd", str(write_fd), "-screen", "0", "1400x1000x24", "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_fd, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read_fd)
        self.display = ":" + number.decode().strip()
        if window_manager:
            self.start_window_manager()

    def start_window_manager(self):
        """Openbox on this display, once it has taken the screen (it names itself on the root window)."""
        home = os.path.join(self.root, "home")
        os.makedirs(home, exist_ok=True)
        self.window_manager = subprocess.Popen(
            ["openbox", "--sm-disable"], env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
                                              "DISPLAY": self.display},
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 20
        while time.time() < deadline:
            out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env={"DISPLAY": self.display},
                                 capture_output=True, text=True).stdout
            if "window id" in out:
                return
            time.sleep(0.2)
        raise RuntimeError("openbox did not start")

    def env(self, data_dir, **extra):
        home = os.path.join(self.root, "home")
        os.makedirs(home, exist_ok=True)
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_RUNTIME_DIR": self.runtime_dir(),
            "DISPLAY": self.display,
            "GDK_BACKEND": "x11",
            "NO_AT_BRIDGE": "1",
            "MOR_DATA_DIR": data_dir,
        }
        if "DBUS_SESSION_BUS_ADDRESS" in os.environ:
            env["DBUS_SESSION_BUS_ADDRESS"] = os.environ["DBUS_SESSION_BUS_ADDRESS"]
        env.update(extra)
        return env

    def runtime_dir(self):
        path = os.path.join(self.root, "runtime")
        os.makedirs(path, mode=0o700, exist_ok=True)
        return path

    def data_dir(self, name):
        path = os.path.join(self.root, name)
        os.makedirs(path, exist_ok=True)
        return path

    def windows_named(self, name):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                             env={"DISPLAY": self.display}, capture_output=True, text=True)
        return [w for w in out.stdout.split() if w]

    def windows_titled(self, title):
        """Visible windows whose UTF-8 title is exactly `title`: without a locale GTK
        sets only _NET_WM_NAME for a title that is not plain ASCII."""
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "Moraine"],
                             env={"DISPLAY": self.display}, capture_output=True, text=True)
        found = []
        for w in out.stdout.split():
            prop = subprocess.run(["xprop", "-id", w, "-notype", "_NET_WM_NAME"], env={"DISPLAY": self.display},
                                  capture_output=True).stdout.decode("unicode_escape").encode("latin-1").decode("utf-8")
            if prop.strip() == '_NET_WM_NAME = "%s"' % title:
                found.append(w)
        return found

    def wait_for_titled(self, title, timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = self.windows_titled(title)
            if found:
                return found
            time.sleep(0.2)
        return []

    def wait_for_window(self, name, timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = self.windows_named(name)
            if found:
                return found
            time.sleep(0.2)
        return []

    def press_enter_in(self, window):
        # No window manager runs here: focus the window directly, then type.
        env = {"DISPLAY": self.display}
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, capture_output=True)
        subprocess.run(["xdotool", "key", "Return"], env=env, capture_output=True)

    def close(self):
        if self.window_manager:
            end(self.window_manager)
        # Asked to end, Xvfb removes its socket and lock file itself; one that hangs
        # is killed, and what it leaves of this display is removed here.
        if not end(self.xvfb):
            number = self.display[1:]
            for leftover in ("/tmp/.X11-unix/X" + number, "/tmp/.X%s-lock" % number):
                try:
                    os.remove(leftover)
                except FileNotFoundError:
                    pass
        shutil.rmtree(self.root, ignore_errors=True)
