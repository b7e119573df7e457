#!/usr/bin/env python3
"""tarsel-web in a real browser: Debian's Chromium, headless, driven over
the DevTools protocol on a pipe (--remote-debugging-pipe). It loads the
home page, types a name into the look-up form and submits it with Enter,
opens the first product, its archive and a text file of the archive,
checks each page's text, and fails on any error in the console (a script
error, a resource that did not load, a content-security-policy report).
A screenshot of each page is kept in the screenshot directory.

    browser_test.py TARSEL_WEB TARSEL_DEMO SCREENSHOT_DIR

Exit 77 (skipped) when chromium is not installed."""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77


class Browser:
    def __init__(self, profile):
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile, "--remote-debugging-pipe", "--window-size=1000,900"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium refuses to run as root with its sandbox
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        # The pipe transport reads commands on descriptor 3 and writes its
        # answers on 4; the ends go there by way of two free descriptors
        # far above them, so that neither move overwrites the other.
        def descriptors():
            os.dup2(to_browser_r, 200)
            os.dup2(from_browser_w, 201)
            os.dup2(200, 3)
            os.dup2(201, 4)
        self.process = subprocess.Popen([shutil.which("chromium")] + flags + ["about:blank"],
                                        preexec_fn=descriptors, close_fds=False,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        self.session = None
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        for domain in ("Page", "Runtime", "Log"):
            self.call(domain + ".enable")

    def message(self, timeout=30):
        deadline = time.time() + timeout
        while b"\0" not in self.buffer:
            if time.time() > deadline:
                raise RuntimeError("the browser did not answer")
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                raise RuntimeError("the browser ended")
            self.buffer += chunk
        raw, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(raw)

    def call(self, method, **params):
        self.next_id += 1
        command = {"id": self.next_id, "method": method, "params": params}
        if self.session:
            command["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(command).encode() + b"\0")
        while True:
            m = self.message()
            if m.get("id") == self.next_id:
                if "error" in m:
                    raise RuntimeError(method + ": " + json.dumps(m["error"]))
                return m.get("result", {})
            self.events.append(m)

    def wait_for_load(self):
        while True:
            for i, e in enumerate(self.events):
                if e.get("method") == "Page.loadEventFired":
                    del self.events[i]
                    return
            self.events.append(self.message())

    def evaluate(self, expression):
        return self.call("Runtime.evaluate", expression=expression, returnByValue=True)["result"].get("value")

    def errors(self):
        found = []
        for e in self.events:
            method, params = e.get("method"), e.get("params", {})
            if method == "Runtime.exceptionThrown":
                found.append(params["exceptionDetails"].get("text", "exception"))
            elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
                found.append("console." + params["type"])
            elif method == "Log.entryAdded" and params["entry"].get("level") == "error":
                found.append(params["entry"].get("text", "") + " " + params["entry"].get("url", ""))
        return found

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            self.call("Browser.close")
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()


def start_server(program, work):
    server = subprocess.Popen([program, "--catalogue", os.path.join(work, "CAT"), "--archives",
                               os.path.join(work, "ARCHIVES"), "--listen", "127.0.0.1:0", "--threads", "2"],
                              stdout=subprocess.PIPE, env=dict(os.environ, TARSEL_HOME=os.path.join(work, "home")))
    line = server.stdout.readline().decode()
    if "serving on port" not in line:
        raise RuntimeError("tarsel-web did not start: " + line)
    return server, int(line.split()[-1])


def main():
    web, demo, shots = sys.argv[1:4]
    if not shutil.which("chromium"):
        print("browser test skipped: chromium is not installed (scripts/setup installs it when run as root)")
        return SKIP
    os.makedirs(shots, exist_ok=True)
    work = tempfile.mkdtemp(prefix="tarsel-browser-")
    server = browser = None
    failures = []
    try:
        subprocess.run([demo, "--out", work], check=True, stdout=subprocess.DEVNULL)
        server, port = start_server(web, work)
        base = "http://127.0.0.1:%d" % port
        browser = Browser(os.path.join(work, "profile"))

        def page(name, expected):
            text = browser.evaluate("document.body.innerText")
            for e in expected:
                if e not in text:
                    failures.append("%s: %r not on the page" % (name, e))
            browser.screenshot(os.path.join(shots, name + ".png"))
            for error in browser.errors():
                failures.append("%s: console error: %s" % (name, error))
            browser.events.clear()

        def follow(selector):
            href = browser.evaluate("document.querySelector(%s).href" % json.dumps(selector))
            if not href:
                raise RuntimeError("no link " + selector)
            browser.call("Page.navigate", url=href)
            browser.wait_for_load()

        browser.call("Page.navigate", url=base + "/")
        browser.wait_for_load()
        page("home", ["Look up products", "Program name", "Free text"])
        browser.evaluate("document.getElementById('q-name').focus()")
        browser.call("Input.insertText", text="astro")
        for kind in ("keyDown", "keyUp"):
            browser.call("Input.dispatchKeyEvent", type=kind, key="Enter", code="Enter",
                         windowsVirtualKeyCode=13, text="\r" if kind == "keyDown" else "")
        browser.wait_for_load()
        page("results", ["Program name: astro", "products found", "astroBackup Works"])
        follow("tbody a[href^='/product/']")
        page("product", ["Filename", "Vendor", "Description", "Contents of the archive"])
        follow("a[href$='/archive']")
        page("archive", ["Contents of", "README.TXT"])
        follow("tbody a[href*='/archive/']")
        page("text", ["Back to the contents", "by "])
    finally:
        if browser:
            browser.close()
        if server:
            server.terminate()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL: " + f)
    print("screenshots in " + shots)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
