#!/usr/bin/python3
# The whole wizard as a screen reader user walks it: from the launcher's
# Setup Wizard button through the licence, the cabling pictures, the device
# list, the password, a static address and a wireless profile to the final
# page. Every control is found on the accessibility bus (AT-SPI) by its role
# and name, pressed through its action and typed into through its editable
# text; a control the walk needs without a name fails the walk, naming what
# was looked for and what the page offers instead.
#
# Usage (atspi_walk.sh sets the stage): atspi_walk.py PROGRAM TITLE
# Needs DISPLAY and a session bus of its own (dbus-run-session).

import os
import subprocess
import sys
import time

import pyatspi

PROGRAM, TITLE = sys.argv[1], sys.argv[2]
STEP_SECONDS = 30


class WalkFailed(Exception):
    pass


def states(acc):
    try:
        return acc.getState()
    except Exception:
        return None


def usable(acc):
    s = states(acc)
    return s is not None and s.contains(pyatspi.STATE_SHOWING) and s.contains(pyatspi.STATE_ENABLED)


def descendants(acc):
    """Every object below acc that is on screen, depth first."""
    try:
        count = acc.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:
            continue
        if child is None:
            continue
        s = states(child)
        if s is None or not s.contains(pyatspi.STATE_SHOWING):
            continue
        yield child
        yield from descendants(child)


def applications():
    desktop = pyatspi.Registry.getDesktop(0)
    return [desktop.getChildAtIndex(i) for i in range(desktop.childCount)]


def application(pid):
    deadline = time.time() + STEP_SECONDS
    seen = []
    while time.time() < deadline:
        seen = []
        for app in applications():
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
                seen.append((app.name, app.get_process_id()))
            except Exception:
                pass
        time.sleep(0.2)
    raise WalkFailed("the program (pid %d) never appeared on the accessibility bus; there: %s" % (pid, seen))


def on_screen(app, roles):
    return [(a.getRoleName(), a.name) for a in descendants(app) if a.getRole() in roles]


CONTROLS = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_TEXT,
            pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE,
            pyatspi.ROLE_TREE, pyatspi.ROLE_LIST)
LISTS = (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_LIST)


def find(app, roles, name, seconds=STEP_SECONDS):
    """The usable control of one of the roles with exactly that name."""
    deadline = time.time() + seconds
    while True:
        for acc in descendants(app):
            if acc.getRole() in roles and acc.name == name and usable(acc):
                return acc
        alert = message_box(app)
        if alert:
            raise WalkFailed('a message box came up instead of "%s": %s' % (name, alert))
        if time.time() > deadline:
            raise WalkFailed('no usable control named "%s" on screen; named controls there: %s'
                             % (name, on_screen(app, CONTROLS)))
        time.sleep(0.2)


def label_of(acc):
    """The words of the label that names acc (a drop-down list reads its
    current choice as its name and its label through this relation)."""
    for relation in acc.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(relation.getNTargets()):
                target = relation.getTarget(i)
                if target is not None and target.name:
                    return target.name
    return None


def find_labelled(app, role, label, seconds=STEP_SECONDS):
    deadline = time.time() + seconds
    while True:
        for acc in descendants(app):
            if acc.getRole() == role and usable(acc) and label_of(acc) == label:
                return acc
        if time.time() > deadline:
            raise WalkFailed('no usable control labelled "%s" on screen; labels there: %s'
                             % (label, [(a.getRoleName(), a.name, label_of(a))
                                        for a in descendants(app) if a.getRole() in CONTROLS]))
        time.sleep(0.2)


def message_box(app):
    for acc in descendants(app):
        if acc.getRole() == pyatspi.ROLE_ALERT:
            texts = [a.name for a in descendants(acc) if a.getRole() == pyatspi.ROLE_LABEL and a.name]
            try:
                texts.append(acc.description)
            except Exception:
                pass
            return " | ".join(t for t in texts if t) or acc.name
    return None


def act(acc, *names):
    action = acc.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in names:
            action.doAction(i)
            return
    raise WalkFailed('"%s" offers no action of %s' % (acc.name, names))


def press(app, name):
    print("press", repr(name), flush=True)
    act(find(app, (pyatspi.ROLE_PUSH_BUTTON,), name), "Press", "press", "click")


def choose(app, role, name):
    """Checks a radio button or a check box."""
    print("choose", repr(name), flush=True)
    acc = find(app, (role,), name)
    if not states(acc).contains(pyatspi.STATE_CHECKED):
        act(acc, "Toggle", "Press", "press")
    wait_for(lambda: states(acc).contains(pyatspi.STATE_CHECKED), '"%s" checked' % name)


def type_into(app, name, text, role=pyatspi.ROLE_TEXT):
    print("type", repr(text), "into", repr(name), flush=True)
    acc = find(app, (role,), name)
    editable = acc.queryEditableText()
    editable.setTextContents(text)
    shown = acc.queryText().getText(0, -1)
    if role == pyatspi.ROLE_TEXT and shown != text:
        raise WalkFailed('"%s" holds "%s" after typing "%s"' % (name, shown, text))


def wait_for(pred, what, seconds=STEP_SECONDS):
    deadline = time.time() + seconds
    while not pred():
        if time.time() > deadline:
            raise WalkFailed("waited in vain for " + what)
        time.sleep(0.2)


def select_first_row(app, name):
    print("select the first row of", repr(name), flush=True)
    acc = find(app, LISTS, name)
    table = acc.queryTable()
    wait_for(lambda: table.nRows > 0, 'a row in "%s"' % name, 60)
    cells = [table.getAccessibleAt(0, c) for c in range(table.nColumns)]
    row = [c.name for c in cells if c is not None]
    titles = [table.getColumnHeader(c).name if table.getColumnHeader(c) else "" for c in range(table.nColumns)]
    print("  columns", titles, "row", row, flush=True)
    if not all(titles) or not any(row):
        raise WalkFailed('"%s" is not readable: columns %s, first row %s' % (name, titles, row))
    table.addRowSelection(0)
    wait_for(lambda: table.isRowSelected(0), 'the first row of "%s" selected' % name)
    return row


def walk(app):
    press(app, "Setup Wizard")
    choose(app, pyatspi.ROLE_CHECK_BOX, "I accept the terms in the License Agreement.")
    press(app, "Next")
    # The two cabling pictures, each read as what it shows.
    for picture in ("Connecting the unit", "The unit and your PC on one LAN"):
        find(app, (pyatspi.ROLE_IMAGE,), picture)
        press(app, "Next")
    row = select_first_row(app, "Units found")
    if "QDX-210WA" not in row:
        raise WalkFailed("the unit's row reads %s" % row)
    press(app, "Configure")
    type_into(app, "Password:", "kolma", pyatspi.ROLE_PASSWORD_TEXT)
    press(app, "Login")
    choose(app, pyatspi.ROLE_RADIO_BUTTON, "\u2018Static IP Address\u2019 Configuration")
    press(app, "Configure")
    for box, address in (("IP Address", "192.168.1.50"), ("Subnet", "255.255.255.0"), ("Gateway", "192.168.1.1")):
        for i, part in enumerate(address.split(".")):
            type_into(app, "%s, field %d of 4" % (box, i + 1), part)
    press(app, "Configure")
    choose(app, pyatspi.ROLE_RADIO_BUTTON, "Manual Setup")
    press(app, "Next")
    type_into(app, "SSID:", "Harbour")
    press(app, "Next")
    for label, value in (("Wireless Mode:", "2.4GHz 802.11 b/g/n mixed mode"), ("Security Mode:", "None")):
        combo = find_labelled(app, pyatspi.ROLE_COMBO_BOX, label)
        print("  %s reads %r" % (label, combo.name), flush=True)
        if combo.name != value:
            raise WalkFailed('"%s" reads "%s", not "%s"' % (label, combo.name, value))
        press(app, "Next")
    press(app, "Configure")
    find(app, (pyatspi.ROLE_LABEL,), "Congratulations!", 60)
    print("reached the final page", flush=True)


def main():
    # The registry first (asking for the desktop starts it), so that the
    # program finds it when it announces itself.
    applications()
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    program = subprocess.Popen([PROGRAM], cwd=os.path.dirname(PROGRAM), env=env)
    try:
        app = application(program.pid)
        if app.name != TITLE:
            raise WalkFailed('the program is named "%s" on the bus, not "%s"' % (app.name, TITLE))
        walk(app)
        return 0
    except WalkFailed as e:
        print("FAIL:", e, flush=True)
        return 1
    finally:
        program.terminate()
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()


if __name__ == "__main__":
    sys.exit(main())
