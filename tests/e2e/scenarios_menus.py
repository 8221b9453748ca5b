"""Scenarios of the program's start, its menus and its message boxes: a
second copy refused, the intro skipped to the menu and QUIT, the player told
why a joystick cannot be set up, and presses made while the next screen is
built.
"""
import fcntl
import os
import signal
import time

from harness import (Failure, Throttle, bmp_palette, check, check_message_drawn, message_window,
                     screen_is_up, wait_for, windows_named)
from steps import (MENU_CHAMPIONSHIP, MENU_CONTROLS, MENU_CREDITS, MENU_HALL, MENU_QUIT,
                   choose_row, highlighted_row, main_menu, quit_from_menu, rows_with_text,
                   skip_intro, wait_menu)


def second_copy_refused(s):
    first = s.start()
    win = first.find_window()
    screen_is_up(first, "01-first-copy", seconds=60)
    second = s.start()
    # The second copy shows its message in a window of its own (the system's
    # box, or the game's own window when the desktop has no box) and leaves
    # once it is closed; it never opens a game window.
    # A sanitized copy on a loaded machine takes a while to start.
    box = message_window(second, win, 90)
    check(box is not None, "the second copy shows a window with its message")
    second.window = box
    check_message_drawn(second, "02-second-copy-box")
    second.key("Return", pause=0.5)
    status = second.wait_exit(60)
    check(status == 0, "the second copy leaves with status 0 (got %s)" % status)
    check("Another copy of Kelvanthrop is running." in second.output(),
          "the second copy says that another copy runs")
    check(first.alive(), "the first copy runs on")
    # The message window took the focus, and a game out of focus holds its
    # cut-scene; with no window manager to hand the focus back, the player's
    # click on the game's window.
    first.focus()

    # QUIT in the first copy, and a new copy as soon as it quits: while the
    # old one shows its credits picture and shuts down, the new one waits for
    # it and then starts as the only copy. A starved copy takes the QUIT some
    # frames after the key, and a copy started before that finds one that is
    # not leaving: so the new one starts once the first says it is leaving.
    skip_intro(s, first)
    menu = main_menu(s, first, "03-main-menu")
    choose_row(first, MENU_QUIT, menu)
    leaving = wait_until_leaving(first, s.env["XDG_RUNTIME_DIR"], 60)
    check(leaving, "the first copy says that it is leaving (its lock on the runtime directory shared)")
    third = s.start()
    status = first.wait_exit(90)
    check(status == 0, "the first copy ends after QUIT with status 0 (got %s)" % status)
    # The first copy is gone: its window's id may be handed out again.
    third.find_window(seconds=120)
    screen_is_up(third, "04-copy-after-quit", seconds=60)
    check(third.alive(), "the copy started right after QUIT runs")
    check("Another copy" not in third.output(),
          "the copy started right after QUIT was not refused")
    third.proc.send_signal(signal.SIGTERM)
    status = third.wait_exit(60)
    check(status == 0, "the new copy ends on SIGTERM with status 0 (got %s)" % status)


def wait_until_leaving(game, folder, seconds):
    """Whether game was seen leaving within seconds: a running copy holds
    its lock on the folder (the runtime directory) whole, a leaving one
    shared. A shared lock of our own can be had beside a leaving copy's,
    never beside a running one's; it is let go at once, so that it never
    holds up a copy that starts meanwhile (that copy takes the lock whole).
    False when the game ended first or the time ran out."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and game.alive():
        fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
        try:
            fcntl.flock(fd, fcntl.LOCK_SH | fcntl.LOCK_NB)
            fcntl.flock(fd, fcntl.LOCK_UN)
            return game.alive()
        except BlockingIOError:
            pass
        finally:
            os.close(fd)
        time.sleep(0.05)
    return False


def intro_menu_quit(s):
    game = s.start()
    game.find_window()
    skip_intro(s, game)
    menu = main_menu(s, game, "03-main-menu")
    quit_from_menu(game, menu)


# ---------------------------------------------------------------- a box the player reads

def joystick_box(s):
    """OPTIONS, CONFIGURE CONTROL, REDEFINE JOY1 with no joystick: the player
    is told "Joystick 1 is not connected." in a window he sees (the
    system's box, or the game's own window where the desktop has none, as a
    virtual X server without fonts for the box); a key closes it and the
    menu goes on. Which window it is, the game's record of what it told
    the player holds the words (the system's box says nothing on the
    program's output)."""
    game = s.start()
    win = game.find_window()
    skip_intro(s, game)
    menu = main_menu(s, game, "03-main-menu")
    choose_row(game, MENU_CONTROLS, menu)
    wait_menu(game, "04-options", 4)
    game.key("Down", "Down", "Return", pause=0.5)  # CONFIGURE CONTROL
    wait_menu(game, "05-configure-control", 5)
    game.key("Down", "Down", "Return", pause=0.5)  # REDEFINE JOY1, after its flash
    box = message_window(game, win, 60)
    check(s.told("Joystick 1 is not connected.", 30), "the game tells that joystick 1 is not connected")
    check(box is not None, "the message stands in a window of its own")
    game.window = box
    check_message_drawn(game, "06-joystick-box")
    game.key("Return", pause=1.0)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and box in windows_named("Kelvanthrop"):
        time.sleep(0.2)
    check(box not in windows_named("Kelvanthrop"), "a key closes the message window")
    check(game.alive(), "the game runs on")
    game.window = win
    # Back twice, from the redefine menu to the main menu, and QUIT. The
    # game has the keys again once it has the focus back (no window manager
    # hands it back here): an Escape that came before is pressed again.
    wait_for(game, "07-options-again", lambda shot: rows_with_text(shot) == 4, 30,
             between=lambda: game.key("Escape", pause=2.0))
    wait_menu(game, "07-options-again", 4)
    game.key("Escape", pause=0.5)
    quit_from_menu(game, main_menu(s, game, "08-main-menu-again"))


# ---------------------------------------------------------------- one press, one screen

def press_during_handover(game, throttle, leave, key, name, next_up, running_s=4.0, seconds=240,
                          slice_s=0.01):
    """leave() (the press that ends the screen shown) and then, while the
    next screen is being built, key pressed as a person does (about a fifth
    of a second); whether that press was made. The game is held stopped
    (throttle.freeze) and let go a hundredth of a second at a time, with a
    screenshot after each (game.run_for), so that no moment of the handover
    goes unseen however long a screenshot takes on a busy machine: both
    presses are made with the game stopped and wait in the window's queue
    until it runs again. key is pressed on the first screenshot that shows
    the window dark (the old screen gone, the next one being built) while
    the next screen is not up (next_up: its picture fully faded in, which
    comes last). False when the next screen was seen up first, or no dark
    moment came within running_s of the game's running (leave() was not
    taken) or seconds in all."""
    dark = lambda shot: shot.lit_share() < 0.01
    throttle.freeze()
    try:
        leave()
        step = game.s.begin(name, "press_during_handover, a hundredth of a second at a time", dark, seconds)
        looks = step.looks(dark)
        deadline = time.monotonic() + seconds
        for n in range(1, round(running_s / slice_s) + 1):
            if time.monotonic() > deadline:
                break
            game.run_for(slice_s)
            shot = game.shot(name)
            if next_up(shot):
                step.notes.append("the next screen up after %d moments of running" % n)
                step.end("gave up")
                return False
            if looks(shot):
                game.hold(key, 0.2)
                print("  (%s: the window dark after %d moments of running, %.1f s)"
                      % (name, n, time.monotonic() - step.began), flush=True)
                step.end("reached")
                return True
        step.end("gave up")
        return False
    finally:
        throttle.thaw()


def stays_main_menu(game, name, in_menu, seconds=4.0):
    """The main menu comes up and stays the main menu for a while (a stray
    press would have chosen CHAMPIONSHIP: its row flashes, then the three
    rows of SOLO GAME / MULTIPLAYER GAME / PREVIOUS MENU come)."""
    shot = wait_for(game, name, lambda shot: in_menu(shot) and rows_with_text(shot) > 0, 60)
    deadline = time.monotonic() + seconds
    while True:
        rows = rows_with_text(shot)
        if rows not in (0, 6):
            raise Failure("%s: %d rows, not the main menu's six: the championship's SOLO GAME / "
                          "MULTIPLAYER GAME / PREVIOUS MENU? (see %s)" % (name, rows, shot.shown))
        if time.monotonic() >= deadline:
            break
        time.sleep(0.4)
        shot = game.shot(name)
    shot = wait_for(game, name, lambda shot: rows_with_text(shot) == 6, 30, fail=False)
    check(rows_with_text(shot) == 6 and highlighted_row(shot) == MENU_CHAMPIONSHIP,
          "%s: the main menu, CHAMPIONSHIP lit and not chosen" % name)
    return shot


def presses_during_handovers(s):
    """On a busy machine (the game slowed to a quarter; over each handover
    held stopped and let go a moment at a time, so that no moment of it goes
    unseen), a press made while the next screen is being built belongs to
    the screen the player saw, not to the next: a Return after the Escape
    that skips a cut-scene (the credits, whose end leads to the menu as the
    intro's last clip does) does not choose CHAMPIONSHIP in the menu that
    comes up, and one after the Return that closes the hall of fame does
    not either. Keys are held for a fifth of a second or less, as a person
    presses them."""
    game = s.start()
    game.find_window()
    skip_intro(s, game)
    menu = main_menu(s, game, "03-main-menu")
    menu_palette = bmp_palette(s.data("program/menu/logomain.bmp"))
    in_menu = lambda shot: shot.palette_share(menu_palette) >= 0.9 and shot.lit_share() > 0.05
    throttle = Throttle(game)
    try:
        # The clip plays at the machine's own pace (a starved one shows
        # hardly a picture of it); it is skipped on the busy machine.
        choose_row(game, MENU_CREDITS, menu)
        wait_for(game, "04-credits", lambda shot: shot.lit_share() > 0.05 and not in_menu(shot), 60)
        throttle.slow()
        check(press_during_handover(game, throttle, lambda: game.hold("Escape", 0.15), "Return",
                                    "05-before-menu", in_menu),
              "Return pressed while the menu was being built")
        menu = stays_main_menu(game, "06-main-menu", in_menu)

        choose_row(game, MENU_HALL, menu)
        # The hall of fame's board: over the menu's tiles, but without its
        # many-coloured logo.
        hall_up = lambda shot: shot.lit_share() > 0.2 and len(shot.colours((0, 0, 1, 0.5))) < 100
        wait_for(game, "07-hall-of-fame", hall_up, 60)
        # Return closes it (pressed again while it stays: the first may have
        # come while its picture was still fading in); another Return while
        # the menu is built.
        pressed = False
        for _ in range(3):
            if not hall_up(game.shot("07-hall-of-fame")):
                break
            pressed = press_during_handover(game, throttle, lambda: game.hold("Return", 0.15), "Return",
                                            "08-before-menu", in_menu, running_s=2.0)
            if pressed:
                break
        check(pressed, "Return pressed while the menu was being built again")
        menu = stays_main_menu(game, "09-main-menu", in_menu)
    finally:
        throttle.end()
    quit_from_menu(game, menu)


SCENARIOS = {
    "second_copy_refused": second_copy_refused,
    "intro_menu_quit": intro_menu_quit,
    "joystick_box": joystick_box,
    "presses_during_handovers": presses_during_handovers,
}
