#!/usr/bin/python3
# Walks a running program's accessible tree on the accessibility bus, as a screen
# reader does, through AT-SPI (pyatspi).
#   accessible_tree.py walk PID           one line per object: role, name, states,
#                                         description, value, text (tab-separated)
#   accessible_tree.py press PID NAME ROLE   runs the object's first action
#   accessible_tree.py set PID NAME ROLE VALUE   sets an object's value
#   accessible_tree.py listen PID SECONDS   prints what the program tells a screen
#                                           reader of its own accord: text inserted
#                                           and descriptions changed, one a line
# Exit status 2: no application of that process on the bus; 3: no such object.
import sys

import pyatspi


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def descendants(node, depth=0):
    yield node, depth
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from descendants(child, depth + 1)


def clean(text):
    return (text or "").replace("\t", " ").replace("\n", " / ")


def line(node, depth):
    states = sorted(pyatspi.stateToString(s) for s in node.getState().getStates())
    value = ""
    try:
        value = str(node.queryValue().currentValue)
    except NotImplementedError:
        pass
    text = ""
    try:
        t = node.queryText()
        text = t.getText(0, t.characterCount)
    except NotImplementedError:
        pass
    return "\t".join([str(depth), node.getRoleName(), clean(node.name), ",".join(states),
                      clean(node.description), value, clean(text)])


def find(app, name, role):
    for node, _ in descendants(app):
        if node.name == name and node.getRoleName() == role:
            return node
    return None


def listen(pid, seconds):
    from gi.repository import GLib

    def heard(event):
        try:
            if event.source.get_process_id() != pid:
                return
            name = event.source.name
        except Exception:
            return
        if event.type.startswith("object:text-changed:insert"):
            print("text\t%s\t%s" % (clean(name), clean(str(event.any_data))), flush=True)
        elif event.type == "object:property-change:accessible-description":
            print("description\t%s\t%s" % (clean(name), clean(event.source.description)),
                  flush=True)

    pyatspi.Registry.registerEventListener(
        heard, "object:text-changed:insert", "object:property-change:accessible-description")
    GLib.timeout_add_seconds(seconds, lambda: pyatspi.Registry.stop())
    print("listening", flush=True)
    pyatspi.Registry.start()
    return 0


def main(argv):
    verb, pid = argv[1], int(argv[2])
    if verb == "listen":
        return listen(pid, int(argv[3]))
    app = application(pid)
    if app is None:
        return 2
    if verb == "walk":
        for node, depth in descendants(app):
            print(line(node, depth))
        return 0
    node = find(app, argv[3], argv[4])
    if node is None:
        return 3
    if verb == "press":
        action = node.queryAction()
        print(action.getName(0))
        return 0 if action.doAction(0) else 1
    if verb == "set":
        node.queryValue().currentValue = float(argv[5])
        return 0
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
