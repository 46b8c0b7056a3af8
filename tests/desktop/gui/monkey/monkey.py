#!/usr/bin/env python3
"""A person who does not know what they are doing, at the graphical desktop.

Runs qrxdesk --gui on an X server of its own (Xvfb, with Openbox when it is installed) on a
desktop with two Icon Folders of real OS/2 icons, a program and a folder, and works it with the
real X pointer and keyboard (xdotool) for a bounded time: clicks, double clicks, right clicks
and popup menu items, drags with and without Ctrl and Shift, keys and typing, at random but
plausible places (inside the program's windows). Now and then glyphbox changes one of the
libraries from outside, as a person at a terminal would.

Every action is written to the log as one line of JSON before it is done, so that a failing run
can be done again action for action (--replay LOG); the same seed makes the same choices.

The run fails when the desktop stops answering for 10 s (the window manager's ping, which only a
running event loop answers), when it ends by itself, when a sanitizer reports anything on its
standard error, when a library changes while nobody touches it or on an action that asks for no
change (a key that only moves or closes, a popup menu left with Escape), or when the desktop does
not end cleanly (status 0) when the run is over.

    monkey.py --build build/sanitize [--seconds 60] [--seed 23] [--log monkey.log]
    monkey.py --build build/sanitize --replay monkey.log
"""

import argparse
import glob
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "..", "..", "..", ".."))
ICONS = os.path.join(SOURCE, "tests", "data", "os2-icons")
HANG_MS = 10000
KEYS = ["Return", "Escape", "Delete", "F2", "Tab", "Up", "Down", "Left", "Right", "Home",
        "End", "ctrl+a", "space", "BackSpace"]
SANITIZER_WORDS = ["ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "UndefinedBehaviorSanitizer", "SUMMARY: "]


class Failure(Exception):
    pass


class Desktop:
    def __init__(self, build, scratch, log):
        self.build = build
        self.scratch = scratch
        self.log = log
        self.env = dict(os.environ)
        self.server = None
        self.wm = None
        self.desk = None
        self.desktop_window = None
        self.libraries = {}

    # ---- the X server, the window manager and the desktop --------------------------------

    def start_server(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
             "-ac"], pass_fds=(write,), stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.scratch, "xvfb.err"), "w"))
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        if not number.strip():
            raise Failure("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number.decode().strip()
        for _ in range(300):
            if self.xdotool("getmouselocation").returncode == 0:
                break
            time.sleep(0.1)
        if shutil.which("openbox"):
            self.wm = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            time.sleep(0.5)

    def make_libraries(self):
        for name, folder in (("fm2", "fm2"), ("sysload", "sysload")):
            files = sorted(glob.glob(os.path.join(ICONS, folder, "*.ico")))
            work = os.path.join(self.scratch, "icons-" + name)
            os.makedirs(work)
            for f in files:
                shutil.copy(f, work)
            self.glyphbox([os.path.join(self.scratch, name)] + sorted(os.listdir(work)), cwd=work)
            self.libraries[name] = os.path.join(self.scratch, name + ".qrx")

    def start_desktop(self):
        scene = os.path.join(self.scratch, "scene.qd")
        with open(scene, "w") as out:
            out.write('set program iconedit.exe "/bin/true"\n')
            out.write('create QRXFolder "FM2 icons" in <WP_DESKTOP> setup "GLYPHBOXRARY=%s"\n'
                      % self.libraries["fm2"])
            out.write('create QRXFolder "Sysload" in <WP_DESKTOP> setup "GLYPHBOXRARY=%s"\n'
                      % self.libraries["sysload"])
            out.write('create WPProgram "Editor" in <WP_DESKTOP>\n')
            out.write('create WPFolder "Projects" in <WP_DESKTOP>\n')
            out.write('open "FM2 icons"\nopen "Sysload"\n')
        env = dict(self.env)
        env["QT_QPA_PLATFORM"] = "xcb"
        env["HOME"] = self.scratch
        env["XDG_RUNTIME_DIR"] = self.scratch
        env["ASAN_OPTIONS"] = "detect_leaks=1"
        env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1"
        # What Qt's X platform leaves of the D-Bus connection it opens is its own.
        env["LSAN_OPTIONS"] = "suppressions=" + os.path.join(SOURCE, "tests", "desktop", "gui",
                                                             "lsan-suppressions.txt")
        self.stderr_path = os.path.join(self.scratch, "qrxdesk.err")
        self.desk = subprocess.Popen(
            [os.path.join(self.build, "desktop", "qrxdesk"), "--gui", "--desktop",
             os.path.join(self.scratch, "desk"), scene], cwd=self.scratch, env=env,
            stdin=subprocess.DEVNULL, stdout=open(os.path.join(self.scratch, "qrxdesk.out"), "w"),
            stderr=open(self.stderr_path, "w"))
        for _ in range(600):
            found = self.windows_named("Sysload - Icon View")
            desktop = self.windows_named("Desktop - Icon View")
            if found and desktop:
                self.desktop_window = desktop[0]
                time.sleep(1)
                return
            if self.desk.poll() is not None:
                break
            time.sleep(0.1)
        raise Failure("the desktop did not come up:\n" + self.stderr())

    def stop(self):
        status = None
        if self.desk is not None and self.desk.poll() is None:
            self.desk.send_signal(signal.SIGTERM)
            try:
                status = self.desk.wait(60)
            except subprocess.TimeoutExpired:
                self.desk.kill()
                self.desk.wait()
                raise Failure("qrxdesk did not end within 60 s of SIGTERM")
        elif self.desk is not None:
            status = self.desk.returncode
        for process in (self.wm, self.server):
            if process is not None and process.poll() is None:
                process.terminate()
                process.wait()
        return status

    # ---- tools -----------------------------------------------------------------------------

    def xdotool(self, *args):
        # A window that went meanwhile is no failure: the person's click lands elsewhere.
        return subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env,
                              capture_output=True, text=True)

    def glyphbox(self, args, cwd=None):
        run = subprocess.run([os.path.join(self.build, "librarian", "glyphbox")] + args,
                             cwd=cwd or self.scratch, capture_output=True, text=True)
        if run.returncode not in (0, 1):
            raise Failure("glyphbox %s ended with %d:\n%s" % (args, run.returncode, run.stdout))
        return run

    def windows_named(self, name):
        run = self.xdotool("search", "--onlyvisible", "--name", "^" + name + "$")
        return [w for w in run.stdout.split()]

    def windows(self):
        """The program's visible windows with their places: (id, x, y, width, height)."""
        run = self.xdotool("search", "--onlyvisible", "--pid", self.desk.pid)
        found = []
        for window in run.stdout.split():
            geometry = self.xdotool("getwindowgeometry", "--shell", window)
            values = dict(line.split("=", 1) for line in geometry.stdout.split() if "=" in line)
            try:
                x, y, w, h = (int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
            except (KeyError, ValueError):
                continue
            if w > 20 and h > 20:
                found.append((window, x, y, w, h))
        return found

    def stderr(self):
        with open(self.stderr_path, errors="replace") as f:
            return f.read()

    def answers(self):
        ping = os.path.join(self.build, "tests", "desktop", "gui", "x_ping")
        run = subprocess.run([ping, self.desktop_window, str(HANG_MS)], env=self.env)
        return run.returncode

    def library_bytes(self):
        snapshot = {}
        for name, path in self.libraries.items():
            with open(path, "rb") as f:
                snapshot[name] = f.read()
        return snapshot


# ---- the actions ---------------------------------------------------------------------------

def inside(window, rng):
    """A point of the window; half the time among the first rows, where the objects stand."""
    _, x, y, w, h = window
    if rng.random() < 0.5:
        w, h = min(w, 620), min(h, 170)
    return (min(1279, max(0, x + rng.randrange(4, w - 4))),
            min(799, max(0, y + rng.randrange(4, h - 4))))


def choose(desktop, rng, number):
    """The next action, as it is logged."""
    if number % 15 == 14:
        name = rng.choice(sorted(desktop.libraries))
        kind = rng.choice(["add", "delete", "sort"])
        if kind == "add":
            icon = rng.choice(sorted(glob.glob(os.path.join(ICONS, "*", "*.ico"))))
            return {"do": "glyphbox", "args": [name, os.path.relpath(icon, desktop.scratch)]}
        if kind == "delete":
            return {"do": "glyphbox", "args": [name, "-d" + rng.choice(["app", "cd", "art", "tape",
                                                                         "floppy", "dir"])]}
        return {"do": "glyphbox", "args": [name, "-s"]}
    windows = desktop.windows()
    if not windows:
        return {"do": "key", "key": "Escape"}
    window = rng.choice(windows)
    x, y = inside(window, rng)
    roll = rng.random()
    if roll < 0.25:
        return {"do": "click", "x": x, "y": y}
    if roll < 0.35:
        return {"do": "doubleclick", "x": x, "y": y}
    if roll < 0.50:
        return {"do": "menu", "x": x, "y": y, "downs": rng.randrange(0, 9),
                "choose": rng.random() < 0.7}
    if roll < 0.68:
        to = inside(rng.choice(windows), rng)
        return {"do": "drag", "x": x, "y": y, "to": list(to),
                "keys": rng.choice([[], [], ["ctrl"], ["shift"], ["ctrl", "shift"]])}
    if roll < 0.88:
        return {"do": "key", "key": rng.choice(KEYS)}
    return {"do": "type", "text": "".join(rng.choice("abcdefgh ") for _ in range(rng.randrange(1, 8)))}


# Keys that move the selection or close what is open, and change nothing the libraries hold.
MOVING_KEYS = {"Escape", "Up", "Down", "Left", "Right", "Home", "End"}


def passive(action):
    """Whether the action asks for no change of any library."""
    return ((action["do"] == "key" and action["key"] in MOVING_KEYS)
            or (action["do"] == "menu" and not action["choose"]))


def perform(desktop, action):
    do = action["do"]
    x = lambda: [str(action["x"]), str(action["y"])]
    if do == "click":
        desktop.xdotool("mousemove", *x(), "click", "1")
    elif do == "doubleclick":
        desktop.xdotool("mousemove", *x(), "click", "--repeat", "2", "--delay", "80", "1")
    elif do == "menu":
        desktop.xdotool("mousemove", *x(), "click", "3")
        time.sleep(0.3)
        keys = ["Down"] * action["downs"] + (["Return"] if action["choose"] else ["Escape"])
        desktop.xdotool("key", "--delay", "40", *keys)
    elif do == "drag":
        to = action["to"]
        for key in action["keys"]:
            desktop.xdotool("keydown", key)
        desktop.xdotool("mousemove", *x(), "mousedown", "1")
        for step in range(1, 7):
            px = action["x"] + (to[0] - action["x"]) * step // 6
            py = action["y"] + (to[1] - action["y"]) * step // 6
            desktop.xdotool("mousemove", px, py)
            time.sleep(0.03)
        desktop.xdotool("mouseup", "1")
        for key in reversed(action["keys"]):
            desktop.xdotool("keyup", key)
    elif do == "key":
        desktop.xdotool("key", action["key"])
    elif do == "type":
        desktop.xdotool("type", "--delay", "30", action["text"])
    elif do == "glyphbox":
        desktop.glyphbox(action["args"])


def run(args):
    scratch = tempfile.mkdtemp(prefix="qrxdesk-monkey-")
    log = open(args.log, "w")
    desktop = Desktop(os.path.abspath(args.build), scratch, log)
    replay = None
    if args.replay:
        with open(args.replay) as f:
            replay = [json.loads(line) for line in f if line.startswith("{")]
    rng = random.Random(args.seed)
    started = time.monotonic()
    number = 0
    problem = None
    try:
        desktop.start_server()
        desktop.make_libraries()
        desktop.start_desktop()
        while True:
            if replay is not None:
                if number >= len(replay):
                    break
                action = replay[number]
            else:
                if time.monotonic() - started > args.seconds:
                    break
                action = choose(desktop, rng, number)
            action["n"] = number
            log.write(json.dumps(action) + "\n")
            log.flush()
            unchanged = desktop.library_bytes() if passive(action) else None
            perform(desktop, action)
            number += 1
            if args.shots and number % 10 == 0:
                os.makedirs(args.shots, exist_ok=True)
                subprocess.run(["import", "-window", "root",
                                os.path.join(args.shots, "%04d.png" % number)], env=desktop.env)
            time.sleep(0.15)
            # A file dialog would write where a random walk through the file system took it.
            for dialog in desktop.windows_named("Save icon file as"):
                desktop.xdotool("key", "--window", dialog, "Escape")
            if desktop.desk.poll() is not None:
                raise Failure("qrxdesk ended by itself with status %d after action %d"
                              % (desktop.desk.returncode, number - 1))
            answer = desktop.answers()
            if answer == 1:
                raise Failure("qrxdesk did not answer for %d s after action %d"
                              % (HANG_MS // 1000, number - 1))
            if unchanged is not None and desktop.library_bytes() != unchanged:
                raise Failure("a library changed on action %d, which asks for no change"
                              % (number - 1))
            # Nobody touches the desktop for a moment: no library may change meanwhile.
            if action["do"] == "glyphbox" or number % 10 == 0:
                time.sleep(0.4)
                settled = desktop.library_bytes()
                time.sleep(0.6)
                if desktop.library_bytes() != settled:
                    raise Failure("a library changed while nobody acted, after action %d"
                                  % (number - 1))
            if any(word in desktop.stderr() for word in SANITIZER_WORDS):
                raise Failure("a sanitizer reported after action %d" % (number - 1))
    except Failure as failure:
        problem = str(failure)
    finally:
        try:
            status = desktop.stop()
        except Failure as failure:
            problem = problem or str(failure)
            status = None
    errors = desktop.stderr() if os.path.exists(os.path.join(scratch, "qrxdesk.err")) else ""
    if problem is None and status != 0:
        problem = "qrxdesk ended with status %s when asked to end" % status
    if problem is None and any(word in errors for word in SANITIZER_WORDS):
        problem = "a sanitizer reported when qrxdesk ended"
    seconds = time.monotonic() - started
    print("%d actions in %.0f s (%s)" % (number, seconds, "replayed from " + args.replay
                                         if args.replay else "seed %d" % args.seed))
    if problem is not None:
        print("FAILED: " + problem)
        print("the actions are in %s; again with --replay %s" % (args.log, args.log))
        print("--- qrxdesk's standard error (last 80 lines):")
        print("\n".join(errors.splitlines()[-80:]))
        kept = args.log + ".desk"
        shutil.rmtree(kept, ignore_errors=True)
        shutil.copytree(scratch, kept, ignore_dangling_symlinks=True, dirs_exist_ok=True)
        print("the desktop and libraries are kept in " + kept)
    shutil.rmtree(scratch, ignore_errors=True)
    return 0 if problem is None else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="the build folder of qrxdesk and glyphbox")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--seed", type=int, default=23)
    parser.add_argument("--log", default="monkey.log")
    parser.add_argument("--replay", help="a log of an earlier run, done again action for action")
    parser.add_argument("--shots", help="a folder for a picture of the screen every ten actions")
    sys.exit(run(parser.parse_args()))


if __name__ == "__main__":
    main()
