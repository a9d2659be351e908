"""What a screen reader reads of the window, through the accessibility bus (AT-SPI).

Small helpers over the AT-SPI client library: find the application, walk its tree,
follow the focus and the events it sends, press keys as the user would.
"""

import subprocess
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


def pump(seconds):
    """Lets the client library deliver the events that came in for `seconds`."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.01)


def application(name, timeout=20.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == name:
                return app
        pump(0.2)
    raise AssertionError(f"{name} never appeared on the accessibility bus")


def walk(node, depth=0):
    yield node, depth
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child, depth + 1)


def role(node):
    return node.get_role_name()


def states(node):
    return node.get_state_set()


def has(node, state):
    return states(node).contains(state)


def labelled_by(node):
    """The names of the objects that label `node`."""
    out = []
    for relation in node.get_relation_set() or []:
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            for i in range(relation.get_n_targets()):
                target = relation.get_target(i)
                out.append(target.get_name())
    return out


def text_of(node):
    """The object's text (a label's value), or None where it has no text interface."""
    if "Text" not in node.get_interfaces():
        return None
    return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))


def actions(node):
    if "Action" not in node.get_interfaces():
        return []
    return [Atspi.Action.get_action_name(node, i) for i in range(Atspi.Action.get_n_actions(node))]


def do_action(node, name):
    for i, known in enumerate(actions(node)):
        if known == name:
            return Atspi.Action.do_action(node, i)
    raise AssertionError(f"{node.get_name()!r} has no action {name!r}: {actions(node)}")


def press(keysym_name):
    """A key pressed and released, as from the keyboard (through the registry)."""
    keyval = Gdk_keyval(keysym_name)
    Atspi.generate_keyboard_event(keyval, None, Atspi.KeySynthType.PRESSRELEASE | Atspi.KeySynthType.SYM)


_KEYSYMS = {"Tab": 0xFF09, "Down": 0xFF54, "Up": 0xFF52, "Return": 0xFF0D, "Escape": 0xFF1B, "space": 0x20}


def Gdk_keyval(name):
    return _KEYSYMS[name]


class Events:
    """Every event of the given kinds that arrives while it listens."""

    def __init__(self, *kinds):
        self.seen = []
        self.sources = []
        self._listener = Atspi.EventListener.new(self._on)
        self._kinds = kinds
        for kind in kinds:
            self._listener.register(kind)

    def _on(self, event):
        source = event.source
        try:
            name = source.get_name() if source is not None else None
            source_role = source.get_role_name() if source is not None else None
        except GLib.Error:
            name, source_role = None, None
        value = event.any_data if isinstance(event.any_data, (str, int, float)) else None
        self.seen.append((event.type, name, source_role, event.detail1, value))
        self.sources.append(source)

    def clear(self):
        pump(0.1)
        self.seen.clear()
        self.sources.clear()

    def stop(self):
        for kind in self._kinds:
            self._listener.deregister(kind)


def give_keyboard(title):
    """Gives the keyboard to the window of that title, as a window manager would on a
    click: the X server here has none."""
    subprocess.run(["xdotool", "search", "--sync", "--name", title, "windowfocus", "--sync"], check=True,
                   stdout=subprocess.DEVNULL, timeout=20)
    pump(0.3)
