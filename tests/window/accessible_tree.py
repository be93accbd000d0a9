# What a screen reader reads of the window through AT-SPI: one frame named "Ravelind" whose
# controls all have names, the two dividers as separators, and a box whose icon is not shown to
# the reader while its text is.
import subprocess
import sys
import time

import pyatspi


def children(accessible):
    return [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]


def showing(accessible):
    return accessible.getState().contains(pyatspi.STATE_SHOWING)


def wait_for(find, what):
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    sys.exit(f"no {what} within 20 s")


def program():
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.name == "ravelind" and application.childCount:
            return application
    return None


def box(application):
    alerts = [window for window in children(application) if window.getRoleName() == "alert"]
    return alerts[0] if alerts else None


failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


application = wait_for(program, "program on the accessibility bus")
windows = children(application)
check([(window.getRoleName(), window.name) for window in windows] == [("frame", "Ravelind")],
      f"windows: {[(window.getRoleName(), window.name) for window in windows]}")
form = windows[0]
controls = [(control.getRoleName(), control.name) for control in children(form)]
check(sum(role == "separator" for role, _ in controls) == 2, f"controls: {controls}")
check(not [role for role, _ in controls if role in ("frame", "filler", "panel")],
      f"a control read as a window of its own: {controls}")
check(not [role for role, name in controls if not name and role != "separator"],
      f"a control without a name: {controls}")

# Enter on "Vorgang starten..." with no file given opens the warning.
subprocess.run(["xdotool", "key", "Tab", "Tab", "Tab", "Tab", "Return"], check=True)
alert = wait_for(lambda: box(application), "box")
parts = [(part.getRoleName(), part.name, showing(part)) for part in children(alert)]
check([shown for role, _, shown in parts if role == "image"] == [False],
      f"the box's icon is read: {parts}")
check([bool(name) for role, name, shown in parts if role == "label" and shown] == [True],
      f"the box's text is not read: {parts}")
subprocess.run(["xdotool", "key", "Return"], check=True)

# Chosen as a screen reader's user chooses it, the filter greys the column method's fields:
# they are heard as taking no input and no focus, and as fields again with the column method.
def control(name):
    return next(part for part in children(form) if part.name == name)


HEARD = ["STATE_ENABLED", "STATE_SENSITIVE", "STATE_EDITABLE", "STATE_FOCUSABLE"]


def field_states():
    fields = ["Nummerrierungseinrückung", "Blocklänge", "Blocktrennung"]
    return {field: [control(field).getState().contains(getattr(pyatspi, state))
                    for state in HEARD] for field in fields}


for method, expected in (('"intelligentes" Extraktionsverfahren', False),
                         ("NCBI-optimiertes Extraktionsverfahren", True)):
    control(method).queryAction().doAction(0)
    deadline = time.monotonic() + 10
    while (time.monotonic() < deadline and
           any(value != expected for values in field_states().values() for value in values)):
        time.sleep(0.2)
    check(all(value == expected for values in field_states().values() for value in values),
          f"after choosing {method}, {HEARD}: {field_states()}")

for failure in failures:
    print(f"FAIL: {failure}")
print(f"controls: {controls}")
print(f"box: {parts}")
sys.exit(1 if failures else 0)
