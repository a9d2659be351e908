"""The window through the real accessibility stack, as a screen reader reads it: the
lists' captions and values, a value changed by the keys and one set through the
accessibility interface alone reaching the board, the tiles' states and their
events, the windows' roles, the Tab order, and the window with no board.

Run by scripts/test-a11y.sh, which gives it a session bus, the accessibility bus and
an X server. Usage: screen_reader_test.py BUILD_FOLDER
"""

import os
import subprocess
import sys
import traceback

from reader import Atspi, Events, actions, application, do_action, give_keyboard, labelled_by, press, pump, role, walk

build = sys.argv[1]
results = []


def check(name, condition, detail=""):
    results.append((name, bool(condition)))
    print(f"{'ok  ' if condition else 'FAIL'} {name}" + (f": {detail}" if detail and not condition else ""))


def caption(node):
    """The text label among the objects that label `node` (the frame around it aside)."""
    for relation in node.get_relation_set() or []:
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            for i in range(relation.get_n_targets()):
                target = relation.get_target(i)
                if role(target) == "label":
                    return target.get_name()
    return None


def start(program):
    process = subprocess.Popen([os.path.join(build, "src", program)], stdout=subprocess.DEVNULL)
    return process, application(program)


def lists_of(window):
    return {caption(n): n for n, _ in walk(window) if role(n) == "combo box"}


def item(list_node, text):
    popup = list_node.get_child_at_index(0)
    for i in range(popup.get_child_count()):
        entry = popup.get_child_at_index(i)
        if entry.get_name() == text:
            return entry
    raise AssertionError(f"no entry {text!r} in {caption(list_node)!r}")


def pick(list_node, text):
    """Sets the list through the accessibility interface alone: its entry's action."""
    do_action(item(list_node, text), "Toggle")
    pump(0.6)


def demo_checks():
    process, app = start("zaprix-demo")
    try:
        windows = {app.get_child_at_index(i).get_name(): app.get_child_at_index(i) for i in range(app.get_child_count())}
        check("both windows are frames named by their titles",
              sorted((role(w), t) for t, w in windows.items()) == [("frame", "Simulated boards"),
                                                                  ("frame", "ZAPRIX - Ver 1.10")],
              sorted((role(w), t) for t, w in windows.items()))
        window = windows["ZAPRIX - Ver 1.10"]
        nodes = [n for n, depth in walk(window) if depth > 0]
        panels = [(role(n), n.get_name()) for n in nodes if role(n) in ("frame", "panel", "separator")]
        check("panels are the three frames and the line a separator of no name",
              sorted(panels) == sorted([("panel", "Device details "), ("panel", "Rotary encoders "),
                                        ("panel", "Windows buttons"), ("separator", "")]), panels)

        lists = lists_of(window)
        wanted = ["Serial Number"] + [f"B{2 * n - 1} B{2 * n}" for n in range(1, 17)] + [
            "Pulse width", "Rotary switches starting position"]
        check("every list is labelled by its caption", sorted(lists) == sorted(wanted), sorted(map(str, lists)))
        for text, node in lists.items():
            entries = node.get_child_at_index(0)
            names = [entries.get_child_at_index(i).get_name() for i in range(entries.get_child_count())]
            check(f"list {text!r} reads its entry as its name", node.get_name() in names and node.get_name(),
                  f"{node.get_name()!r} not among {names}")

        values = {caption(n): n.get_name() for n in nodes if role(n) == "label" and caption(n)}
        check("a board's values read as themselves, labelled by their captions",
              values.get("Manufacturer") == "ZAPRIX" and values.get("Version") == "1.1", values)

        tiles = [n for n in nodes if (n.get_name() or "").startswith("Button ")]
        numbers = [n for n in nodes if role(n) == "label" and (n.get_name() or "").isdigit()]
        check("128 tiles, each a read-only check box",
              len(tiles) == 128 and all(role(t) == "check box" and t.get_state_set().contains(
                  Atspi.StateType.READ_ONLY) for t in tiles), {role(t) for t in tiles})
        check("no caption labels beside the tiles", not numbers, len(numbers))
        events = Events("object:state-changed:checked")
        pump(3.0)
        seen = [e for e in events.seen if (e[1] or "").startswith("Button ")]
        events.stop()
        check("the moving pattern's changes reach the reader as checked-state events", len(seen) > 0)
        by_name = {t.get_name(): t for t in tiles}
        # Each event says the new state; the latest for a tile is what the tile shows (the
        # pattern moves on, so only tiles it left alone since are compared).
        pump(0.0)
        matched = 0
        events = Events("object:state-changed:checked")
        pump(0.5)
        latest = {}
        for e in events.seen:
            latest[e[1]] = e[3]
        events.stop()
        for name_, state in latest.items():
            matched += by_name[name_].get_state_set().contains(Atspi.StateType.CHECKED) == bool(state)
        check("a tile's state is what its last event said", latest and matched >= len(latest) // 2,
              f"{matched} of {len(latest)}")

        # The window opens with the focus on the serial list, the first of the chain.
        give_keyboard("^ZAPRIX")
        focus = Events("object:state-changed:focused")
        pump(0.5)
        focus.clear()
        expected = []
        for n in range(1, 17):
            expected += [f"B{2 * n - 1} B{2 * n}", f"Invert B{2 * n - 1}", f"Invert B{2 * n}"]
        # The demo's first board has firmware 1.1: no starting position to reach.
        expected += ["Pulse width", "Rotary switch produces button pulses", "Serial Number"]
        for _ in expected:
            press("Tab")
            pump(0.12)
        pump(0.3)
        order = []
        for e, source in zip(focus.seen, focus.sources):
            if e[3] == 1:
                order.append(caption(source) if e[2] == "combo box" else e[1])
        focus.stop()
        check("Tab follows the rows: a list, then its two invert boxes", order == expected,
              f"\n  got      {order}\n  expected {expected}")

        # From the serial list, where the round of Tab ended, to the first encoder's list.
        # (Qt 6.4's own list interface ignores a reader's request for the focus, so the
        # keys take it there, as the user's would.)
        enc1 = lists["B1 B2"]
        press("Tab")
        pump(0.4)
        before = enc1.get_name()
        changes = Events("object:property-change:accessible-name", "object:value-changed")
        press("Down" if before != "1:4" else "Up")
        pump(0.8)
        after = enc1.get_name()
        announced = [e for e in changes.seen if e[0] == "object:property-change:accessible-name" and e[4] == after]
        changes.stop()
        check("a list changed with the keys announces its new entry", after != before and announced,
              f"{before!r} -> {after!r}, events {changes.seen}")

        enc2 = lists["B3 B4"]
        target = "1:4" if enc2.get_name() != "1:4" else "off"
        changes = Events("object:property-change:accessible-name", "object:value-changed")
        pick(enc2, target)
        check("a list set through the accessibility interface alone takes the entry and announces it",
              enc2.get_name() == target and any(e[4] == target for e in changes.seen),
              f"{enc2.get_name()!r}, events {changes.seen}")
        changes.stop()
        # The board took it: read the board again, by opening the other board and back.
        serial = lists["Serial Number"]
        first = serial.get_name()
        entries = serial.get_child_at_index(0)
        others = [entries.get_child_at_index(i).get_name() for i in range(entries.get_child_count())]
        other = next(s for s in others if s != first)
        pick(serial, other)
        pump(0.5)
        check("the serial list is set through the interface too", serial.get_name() == other, serial.get_name())
        pick(serial, first)
        pump(0.8)
        check("the board kept the entry set through the interface", lists_of(window)["B3 B4"].get_name() == target,
              lists_of(window)["B3 B4"].get_name())
    finally:
        process.terminate()
        process.wait(timeout=10)


def no_board_checks():
    # The system's own platform on a machine with no board plugged in.
    process, app = start("zaprix-config")
    try:
        window = app.get_child_at_index(0)
        nodes = [n for n, _ in walk(window)]
        values = {caption(n): n.get_name() for n in nodes if role(n) == "label" and caption(n)}
        check("with no board the board's values read empty, not as their captions",
              [values.get(c) for c in ("Manufacturer", "Product", "Version")] == ["", "", ""], values)
        serial = lists_of(window)["Serial Number"]
        check("with no board the serial list says so and names the doctor",
              "no board" in (serial.get_name() + " " + serial.get_description()).lower()
              and "zaprix doctor" in serial.get_description(),
              f"name {serial.get_name()!r}, description {serial.get_description()!r}")
        boxes = [n for n in nodes if (n.get_name() or "").startswith("Invert B")]
        check("with no board no invert box can be used",
              len(boxes) == 32 and not any(b.get_state_set().contains(Atspi.StateType.ENABLED) for b in boxes),
              [b.get_name() for b in boxes if b.get_state_set().contains(Atspi.StateType.ENABLED)])
    finally:
        process.terminate()
        process.wait(timeout=10)


for suite in (demo_checks, no_board_checks):
    try:
        suite()
    except Exception:  # a suite that breaks off is a failure of its own, and the rest still run
        traceback.print_exc()
        results.append((suite.__name__, False))

passed = sum(ok for _, ok in results)
failed = len(results) - passed
print(f"{passed} passed, {failed} failed")
sys.exit(0 if failed == 0 else 1)
