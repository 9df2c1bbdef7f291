"""Headless Chromium driven through the DevTools protocol over a pipe
(--remote-debugging-pipe: JSON messages ended by a NUL byte, read by the
browser from its descriptor 3 and written to its descriptor 4), for the
page's test and benchmark. Nothing but the standard library.

The browser starts with a new empty profile and without any of the
connections it makes by itself; --no-sandbox is given only to a root user,
for whom Chromium will not start otherwise.
"""

import base64
import json
import os
import select
import shutil
import subprocess
import tempfile
import time


def find_chromium():
    """The Chromium program: $RIBOMORPH_CHROMIUM, else the first on PATH."""
    named = os.environ.get("RIBOMORPH_CHROMIUM")
    if named:
        return named
    for name in ("chromium", "chromium-browser", "google-chrome"):
        found = shutil.which(name)
        if found:
            return found
    return None


class ProtocolError(Exception):
    pass


class Browser:
    """One headless browser with one page, open at a URL."""

    def __init__(self, program, url, download_dir=None, width=1200, height=2400):
        self.profile = tempfile.mkdtemp(prefix="ribomorph-chromium-")
        to_browser_read, self._to_browser = os.pipe()
        self._from_browser, from_browser_write = os.pipe()
        flags = [
            "--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--disable-extensions", "--no-default-browser-check",
            "--user-data-dir=" + self.profile, "--remote-debugging-pipe", "--window-size=%d,%d" % (width, height),
        ]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            flags.append("--no-sandbox")

        def descriptors():
            # Copies first: a pipe may already be descriptor 3 or 4, and
            # dup2 onto itself would leave it closed at exec.
            reading, writing = os.dup(to_browser_read), os.dup(from_browser_write)
            os.dup2(reading, 3)
            os.dup2(writing, 4)

        self.process = subprocess.Popen([program] + flags + ["about:blank"], preexec_fn=descriptors,
                                        close_fds=False, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self._buffer = b""
        self._next_id = 0
        self.events = []
        self.session = None
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True}, session=False)[
            "sessionId"]
        for domain in ("Page", "Runtime", "Network", "DOM"):
            self.call(domain + ".enable")
        self.download_dir = download_dir
        if download_dir is not None:
            # Each download is saved under its id; download() finds it.
            self.call("Browser.setDownloadBehavior", {"behavior": "allowAndName", "downloadPath": str(download_dir),
                                                      "eventsEnabled": True}, session=False)
        self.navigate(url)

    # ------------------------------------------------------------ protocol

    def _send(self, message):
        data = json.dumps(message).encode() + b"\0"
        while data:
            data = data[os.write(self._to_browser, data):]

    def _receive(self, timeout):
        deadline = time.monotonic() + timeout
        while b"\0" not in self._buffer:
            if time.monotonic() > deadline:
                raise ProtocolError("no answer from Chromium within %g s" % timeout)
            ready, _, _ = select.select([self._from_browser], [], [], max(deadline - time.monotonic(), 0))
            if not ready:
                continue
            chunk = os.read(self._from_browser, 1 << 20)
            if not chunk:
                raise ProtocolError("Chromium closed the pipe")
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=True, timeout=60):
        """The result of one command; the events before it are kept."""
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        self._send(message)
        while True:
            answer = self._receive(timeout)
            if answer.get("id") == self._next_id:
                if "error" in answer:
                    raise ProtocolError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            if "method" in answer:
                self.events.append(answer)

    def wait_event(self, test, timeout=60):
        """The first event, kept or coming, for which test holds; it is taken."""
        deadline = time.monotonic() + timeout
        while True:
            for k, event in enumerate(self.events):
                if test(event):
                    return self.events.pop(k)
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise ProtocolError("no such event within %g s" % timeout)
            message = self._receive(remaining)
            if "method" in message:
                self.events.append(message)

    def download(self, start, timeout=60):
        """The name the page gave a download that start begins, and its bytes."""
        start()
        began = self.wait_event(lambda e: e.get("method") == "Browser.downloadWillBegin", timeout)["params"]
        guid = began["guid"]
        self.wait_event(lambda e: e.get("method") == "Browser.downloadProgress" and e["params"]["guid"] == guid
                        and e["params"]["state"] in ("completed", "canceled"), timeout)
        path = os.path.join(str(self.download_dir), guid)
        with open(path, "rb") as saved:
            data = saved.read()
        os.remove(path)
        return began["suggestedFilename"], data

    # ----------------------------------------------------------- the page

    def navigate(self, url):
        self.call("Page.navigate", {"url": url})
        self.wait_for("document.readyState === 'complete'")

    def evaluate(self, expression, await_promise=False):
        # As by the user's hand (userGesture), so that the browser lets a
        # click start a download, as it lets a user's click.
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": await_promise, "userGesture": True})
        if "exceptionDetails" in result:
            raise ProtocolError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def wait_for(self, expression, timeout=60):
        deadline = time.monotonic() + timeout
        while not self.evaluate(expression):
            if time.monotonic() > deadline:
                raise ProtocolError("waited %g s for %s" % (timeout, expression))
            time.sleep(0.01)

    def node(self, selector):
        root = self.call("DOM.getDocument")["root"]["nodeId"]
        return self.call("DOM.querySelector", {"nodeId": root, "selector": selector})["nodeId"]

    def set_files(self, selector, paths):
        """Chooses the files in the page's file input, as a user does."""
        self.call("DOM.setFileInputFiles", {"nodeId": self.node(selector), "files": [str(p) for p in paths]})

    def click(self, selector):
        """Clicks the middle of an element with the mouse, as a user does."""
        x, y = self.evaluate("(() => { const e = document.querySelector(%s); e.scrollIntoView({block: 'center'});"
                             " const r = e.getBoundingClientRect(); return [r.left + r.width / 2,"
                             " r.top + r.height / 2]; })()" % json.dumps(selector))
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})

    def key(self, key, code, text=""):
        """Presses and releases one key in the page."""
        windows = {"Tab": 9, "Enter": 13, " ": 32}
        for kind in ("keyDown", "keyUp"):
            params = {"type": kind, "key": key, "code": code, "windowsVirtualKeyCode": windows.get(key, 0)}
            if text and kind == "keyDown":
                params["text"] = text
            self.call("Input.dispatchKeyEvent", params)

    def screenshot(self, path, selector=None):
        params = {"format": "png", "captureBeyondViewport": True}
        if selector is not None:
            box = self.evaluate("(() => { const r = document.querySelector(%s).getBoundingClientRect();"
                                " return [r.left + scrollX, r.top + scrollY, r.width, r.height]; })()"
                                % json.dumps(selector))
            params["clip"] = {"x": box[0], "y": box[1], "width": max(box[2], 1), "height": max(box[3], 1),
                              "scale": 1}

        with open(path, "wb") as out:
            out.write(base64.b64decode(self.call("Page.captureScreenshot", params)["data"]))

    def requests(self):
        """The URLs of every request the page made so far."""
        return [e["params"]["request"]["url"] for e in self.events if e.get("method") == "Network.requestWillBeSent"]

    def close(self):
        try:
            self.call("Browser.close", session=False, timeout=10)
        except (ProtocolError, OSError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self._to_browser)
        os.close(self._from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
