"""Prints what a screen reader reads of the demo's window: the lists, the tiles, the
windows and frames, the value labels, the Tab order. For before-and-after notes; the
checks are in screen_reader_test.py."""

import sys

from reader import Atspi, Events, actions, application, give_keyboard, labelled_by, press, pump, role, text_of, walk

app = application(sys.argv[1] if len(sys.argv) > 1 else "zaprix-demo")
nodes = list(walk(app))

print("== windows")
for i in range(app.get_child_count()):
    w = app.get_child_at_index(i)
    print(f"  {role(w)!r} {w.get_name()!r}")

print("== frames and separators")
for node, _ in nodes:
    if role(node) in ("frame", "filler", "panel", "separator", "grouping") and node.get_parent() is not None \
            and node.get_parent() != app:
        print(f"  {role(node)!r} {node.get_name()!r}")

print("== lists")
lists = [n for n, _ in nodes if role(n) == "combo box"]
print(f"  {len(lists)} lists")
for node in lists:
    print(f"  name={node.get_name()!r} labelled-by={labelled_by(node)} children={node.get_child_count()} "
          f"actions={actions(node)} interfaces={sorted(node.get_interfaces())}")

print("== value labels")
for node, _ in nodes:
    if role(node) == "label" and (node.get_name() in ("Manufacturer", "Product", "Version") or node.get_description()):
        print(f"  name={node.get_name()!r} text={text_of(node)!r} labelled-by={labelled_by(node)} "
              f"description={node.get_description()!r}")

print("== tiles")
tiles = [n for n, _ in nodes if (n.get_name() or "").startswith("Button ")]
captions = [n for n, _ in nodes if role(n) == "label" and (n.get_name() or "").isdigit()]
print(f"  {len(tiles)} tiles, roles {sorted({role(t) for t in tiles})}; {len(captions)} caption labels in the tree")
for t in tiles[:3]:
    st = t.get_state_set()
    print(f"  {t.get_name()!r} role={role(t)!r} pressed={st.contains(Atspi.StateType.PRESSED)} "
          f"checked={st.contains(Atspi.StateType.CHECKED)} checkable={st.contains(Atspi.StateType.CHECKABLE)} "
          f"read-only={st.contains(Atspi.StateType.READ_ONLY)}")
events = Events("object:state-changed")
pump(5.0)
tile_events = [e for e in events.seen if (e[1] or "").startswith("Button ")]
print(f"  in 5 s of the moving pattern: {len(tile_events)} tile state events, {len(events.seen)} state events in all;"
      f" kinds {sorted({e[0] for e in tile_events})}")
events.stop()

print("== Tab order")
focus = Events("object:state-changed:focused")
serial = next(n for n in lists if "Serial" in " ".join(labelled_by(n)) or n.get_name() == "Serial number")
give_keyboard("^ZAPRIX")
Atspi.Component.grab_focus(serial)
pump(0.5)
order = []
focus.clear()
for _ in range(52):
    press("Tab")
    pump(0.15)
gained = [e for e in focus.seen if e[3] == 1]
for e in gained:
    order.append(f"{e[1]}" + (f" [{e[2]}]" if e[2] != "check box" else ""))
print("  " + " | ".join(order))
focus.stop()

print("== a list changed with the arrow keys")
enc = lists[1]
Atspi.Component.grab_focus(enc)
pump(0.5)
changes = Events("object:property-change", "object:value-changed", "object:selection-changed")
changes.clear()
before = enc.get_name()
press("Down")
pump(0.8)
print(f"  before: name={before!r}; after: name={enc.get_name()!r}")
for e in changes.seen:
    print(f"  event {e}")
press("Up")
pump(0.5)
changes.stop()
