#!/usr/bin/env python3
"""End-to-end checks of the real program in a real window.

Each scenario starts the game on a virtual X server of its own (Xvfb, which
picks a free display itself and reports it: scenarios started together never
share one),
presses keys with xdotool as a player would, takes a screenshot of every
screen it reaches (x11_capture, a PPM of the game's window) and checks them
loosely: not black, the screen's palette in use, the part that should change
changed. The game must end with status 0.

Run by ctest (tests/e2e/CMakeLists.txt); by hand:
  tests/e2e/e2e.py --scenario intro_menu_quit --game build/x/kelvanthrop \
      --capture build/x/tests/e2e/e2e_x11_capture --data build/x/gamedata \
      --work /tmp/e2e
The game's home and output stay in --work. The screenshots go to a folder of
the run's own outside the build folder, named at the start of the log:
kelvanthrop-e2e/<scenario>-<date>-<time>-<pid>/ in the temporary directory
(--shots chooses another place). A failed run keeps them there as PNG with
copies of the game's output and messages.log, and says in the log what the
last screenshot showed against what the failed wait looked for; a passed
run's go (--keep-shots keeps them). --fail-at <wait> (the name of a wait's
screenshot, as 09-shop) makes that wait impossible, to see the report of a
failure. Exit status 77 means skipped (no Xvfb or xdotool). --font-path adds
a directory of X fonts to the virtual X server's own (which has next to
none): the desktop of a player whose system draws its message boxes itself.

This file is the table of scenarios and the command line. The harness
(virtual X server, copies of the game, screenshots, waits, reports) is in
harness.py, the steps through the game's screens that scenarios share in
steps.py, and the scenarios in scenarios_menus.py (start, menus, message
boxes, presses during a change of screen), scenarios_events.py (events
played) and scenarios_texts.py (texts in their boxes, the new game).
"""
import sys

# Nothing is written into the source tree (a compiled copy of each module).
sys.dont_write_bytecode = True

import harness
import scenarios_events
import scenarios_menus
import scenarios_texts

SCENARIOS = {**scenarios_menus.SCENARIOS, **scenarios_events.SCENARIOS, **scenarios_texts.SCENARIOS}

if __name__ == "__main__":
    sys.exit(harness.main(SCENARIOS, __file__))
