#!/usr/bin/env python3
"""Reads the terminal's sign-in and home pages through the accessibility bus, as a screen
reader does, in French and in Arabic: the PIN field (a password field, focused, read by its
name, holding the digits typed), "Se connecter", the tabs, a table card, and the status bar
that tells when the terminal goes offline with orders waiting.

Usage: screen_reader_check.py TERMINAL_PROGRAM
Runs under scripts/with_accessibility_bus.sh. Exits 0 when every page reads as expected, 1 with
what is missing, 77 when pyatspi is not installed.
"""
import json
import os
import subprocess
import sys
import time

try:
    import pyatspi
except ImportError:
    print("screen_reader_check: python3-pyatspi is not installed", file=sys.stderr)
    sys.exit(77)

# Far above what a loaded machine takes to show a page.
PATIENCE_SECONDS = 60
MAX_NODES = 5000


def nodes_of(root):
    """Every node under root, breadth first, at most MAX_NODES."""
    found, queue = [], [root]
    while queue and len(found) < MAX_NODES:
        node = queue.pop(0)
        found.append(node)
        try:
            queue.extend(child for child in node if child is not None)
        except Exception:  # a node that went away while read
            continue
    return found


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def find_application(pid):
    deadline = time.monotonic() + PATIENCE_SECONDS
    while time.monotonic() < deadline:
        for application in pyatspi.Registry.getDesktop(0):
            try:
                if application is not None and application.get_process_id() == pid:
                    return application
            except Exception:
                continue
        time.sleep(0.2)
    return None


def wait_for(application, predicate, what):
    deadline = time.monotonic() + PATIENCE_SECONDS
    while time.monotonic() < deadline:
        # No event loop runs here to keep the cached tree current: read it afresh each time.
        application.clear_cache()
        matches = [node for node in nodes_of(application) if showing(node) and predicate(node)]
        if matches:
            return matches[0]
        time.sleep(0.2)
    raise AssertionError(f"not heard: {what}")


def named(role, name):
    return lambda node: node.getRole() == role and node.name == name


def check_language(program, language):
    terminal = subprocess.Popen([program, language], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                text=True)
    try:
        expected = json.loads(terminal.stdout.readline())
        application = find_application(terminal.pid)
        if application is None:
            raise AssertionError("the terminal never showed on the accessibility bus")

        # The sign-in page: a password field read by its name (its description), focused.
        pin = wait_for(application,
                       lambda node: node.getRole() == pyatspi.ROLE_PASSWORD_TEXT
                       and expected["pin"] in (node.name, node.description),
                       f"the PIN field \"{expected['pin']}\"")
        if not pin.getState().contains(pyatspi.STATE_FOCUSED):
            raise AssertionError("the PIN field does not hold the focus")
        # The digits typed on the keyboard reach the field.
        terminal.stdin.write("type 1111\n")
        terminal.stdin.flush()
        deadline = time.monotonic() + PATIENCE_SECONDS
        text = pin.queryText()
        while text.characterCount != 4 and time.monotonic() < deadline:
            time.sleep(0.1)
        if text.characterCount != 4:
            raise AssertionError(f"the PIN field holds {text.characterCount} characters after four digits")

        sign_in = wait_for(application, named(pyatspi.ROLE_PUSH_BUTTON, expected["signIn"]),
                           f"the button \"{expected['signIn']}\"")
        # The screen reader's own activation of the button signs in.
        actions = sign_in.queryAction()
        press = [i for i in range(actions.nActions) if actions.getName(i) == "Press"]
        if not press:
            raise AssertionError("the sign-in button offers no Press action")
        actions.doAction(press[0])

        # The home page: the three tabs and a table card.
        for tab in expected["tabs"]:
            wait_for(application, lambda node, tab=tab: node.name == tab and node.getRole() in (
                pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_TOGGLE_BUTTON),
                f"the tab \"{tab}\"")
        wait_for(application, named(pyatspi.ROLE_PUSH_BUTTON, expected["table"]),
                 f"the table card \"{expected['table']}\"")
        wait_for(application, named(pyatspi.ROLE_STATUS_BAR, expected["online"]),
                 f"the status bar \"{expected['online']}\"")
        terminal.stdin.write("offline\n")
        terminal.stdin.flush()
        wait_for(application, named(pyatspi.ROLE_STATUS_BAR, expected["offline"]),
                 f"the status bar \"{expected['offline']}\"")
    finally:
        terminal.stdin.close()
        try:
            terminal.wait(timeout=PATIENCE_SECONDS)
        except subprocess.TimeoutExpired:
            terminal.kill()
            terminal.wait()


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    failures = []
    for language in ("fr", "ar"):
        try:
            check_language(sys.argv[1], language)
            print(f"{language}: the sign-in and home pages read as expected")
        except AssertionError as failure:
            failures.append(f"{language}: {failure}")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    os.environ.setdefault("QT_QUICK_CONTROLS_STYLE", "Material")
    sys.exit(main())
