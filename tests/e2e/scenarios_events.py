"""Scenarios that play events: a training COMPUTER THROW to the shop and back,
a training PLATFORM KICKBOXING, and two people through a championship to
PLATFORM KICKBOXING.
"""
import time

from harness import (Failure, INSIDE_LIMIT_S, Palette, bmp_palette, check, game_region,
                     region_text, wait_for, wait_progress, xdo)
from steps import (MENU_CHAMPIONSHIP, choose_row, end_event_by_code, highlighted_row, main_menu,
                   new_game_names, new_game_up, open_training_picker, quit_from_menu, skip_intro,
                   speed_message_shown, type_code, type_name)


# ---------------------------------------------------------------- COMPUTER THROW

# COMPUTER THROW's status band: under each of the four faces the label
# "Distance" and one line an attempt, "0.00 m" until the contestant has
# thrown it, then the distance or FOUL (x from the panel's bar + 5 to its
# right edge - 3, y 428-464 of the game's pixels).
THROW_ATTEMPT_LINES = [game_region(x0, 428, x1, 466)
                       for x0, x1 in ((94, 152), (254, 314), (416, 471), (577, 634))]


def attempt_lines(shot):
    """The white letters of the four panels' attempt lines, as the positions
    of their pixels on the game's own grid: a new throw on the board changes
    them."""
    sx, sy = shot.width / 640.0, shot.height / 480.0
    sign = []
    for x0, y0, x1, y1 in THROW_ATTEMPT_LINES:
        lit = []
        for gy in range(round(y0 * 480), round(y1 * 480)):
            row = int(gy * sy) * shot.width * 3
            for gx in range(round(x0 * 640), round(x1 * 640)):
                i = row + int(gx * sx) * 3
                if shot.rgb[i] > 225 and shot.rgb[i + 1] > 225 and shot.rgb[i + 2] > 225:
                    lit.append(gy * 640 + gx)
        sign.append(hash(tuple(lit)))
        shot.note("white pixels of the attempt lines " + region_text((x0, y0, x1, y1)), len(lit))
    return tuple(sign)


def throw_once(game):
    """A human throw: Shift (fire 2) tapped for power and run-up, then Ctrl
    (fire 1) held to aim and let go to throw."""
    game.focus()
    for _ in range(14):
        xdo("key", "shift")
        time.sleep(0.06)
    xdo("keydown", "ctrl")
    time.sleep(0.5)
    xdo("keyup", "ctrl")
    time.sleep(1.0)


def training_throw(s):
    game, menu_palette, picker = open_training_picker(s)
    game.key("Return", pause=1.5)

    # The new-game screen: a name typed and taken with Return, then the
    # athlete, the country and the start confirmed with the fire key.
    newgame = wait_for(game, "05-new-game",
                       lambda shot: shot.changed_share(picker) > 0.3 and new_game_up(s)(shot), 60)
    check(len(newgame.colours()) <= 256, "05-new-game: an 8-bit screen")
    type_name(game, 0, "ANNA", "06-name-typed")
    check(True, "the typed name shows in the player's box")
    throw_palette = bmp_palette(s.data("data/comp/palette.bmp"))
    in_event = lambda shot: shot.palette_share(throw_palette) >= 0.9 and shot.lit_share() > 0.2
    game.key("Return", pause=1.5)
    start = wait_for(game, "07-computer-throw", in_event, 60,
                     between=lambda: game.key("ctrl", pause=1.5))
    check(True, "COMPUTER THROW is up in the event's palette")
    check(len(start.colours()) <= 256, "07-computer-throw: an 8-bit screen")

    # The person throws first: the result shows in the status band beside
    # the first face, on the attempts' lines (a distance or a foul).
    first_panel = (0.146, 0.895, 0.245, 0.97)
    thrown = wait_for(game, "08-first-throw",
                      lambda shot: in_event(shot) and shot.changed_share(start, first_panel) > 0.01,
                      90, between=lambda: throw_once(game))
    check(True, "the first throw is on the board (%.3f of the first panel changed)"
          % thrown.changed_share(start, first_panel))

    # The rest at the fastest game speed (the typed code of the command
    # line), throwing whenever the event shows (on the person's own turn a
    # throw; on a computer player's, held Ctrl skips his throw), until the
    # shop. Four contestants throw three times each, one at a time, a fade
    # between two of them: twelve throws. At the event's own pace (a frame
    # of 65 ms) each takes 16 to 30 s on a loaded machine with the sanitized
    # build, from the run-up through the judge's walk, the spoken distance
    # and the closing call to the fade, about 250 s for the eleven after the
    # first; at the fastest speed the frames follow one another unpaced and
    # the event is over about 60 s after the code. So the wait follows the
    # throws on the board rather than a fixed time: a code lost on the way
    # is typed again until its message shows (one that never shows fails),
    # and an event that stands still fails.
    check(type_code(game, "09-speed", "TEMPO BLAZES", speed_message_shown(game), in_event) is True,
          "TEMPO BLAZES typed while the event is on the screen")
    state = {"off": 0, "shot": None}

    def shop_is_up(shot):
        # Three shots in a row off the event's palette and not dark, and not
        # the event dimmed by a fade between contestants (on a busy machine
        # a fade can outlast a few shots).
        off = (shot.lit_share() > 0.2 and shot.palette_share(throw_palette) < 0.6 and
               shot.faded_share(throw_palette) < 0.95)
        state["off"] = state["off"] + 1 if off else 0
        state["shot"] = shot
        return state["off"] >= 3

    def throws_on_board(shot):
        """a throw on the board (the attempt lines of the status band changed)"""
        return attempt_lines(shot) if in_event(shot) else None

    def throw_on_own_turn():
        # Throw only while the event is on the screen: once it is over the
        # keys would move the shop on.
        if state["shot"] is not None and in_event(state["shot"]):
            throw_once(game)
        else:
            time.sleep(0.7)
    # The longest wait between two throws on the board, 30 s at the event's
    # pace, is given four times over; the whole at the event's pace on a
    # starved machine, well within the scenario's limit.
    shop = wait_progress(game, "09-shop", shop_is_up, throws_on_board, 120, 480, between=throw_on_own_turn)
    check(len(shop.colours()) <= 256, "09-shop: an 8-bit screen (%d colours)" % len(shop.colours()))

    # Training has no shopping: past the medals and the standings, and back
    # to the menu.
    wait_for(game, "10-back-in-menu",
             lambda shot: shot.palette_share(menu_palette) >= 0.9 and
             highlighted_row(shot) == MENU_CHAMPIONSHIP, 60,
             between=lambda: game.key("Return", pause=2.0))
    time.sleep(1.0)
    menu_again = main_menu(s, game, "11-main-menu-again")
    quit_from_menu(game, menu_again)


# ---------------------------------------------------------------- PLATFORM KICKBOXING

def kick_palette(s):
    return bmp_palette(s.data("data/boxing/palette.bmp"))


def in_kickboxing(s):
    # The event draws only in its own colours: every pixel of its screen is
    # one of them. The screen before it on the road, a 3D MAZE picture of few
    # colours (a view a runner's own figure fills, say), can share nine in ten
    # of them and must not pass for it.
    pal = kick_palette(s)
    return lambda shot: shot.palette_share(pal) >= 0.97 and shot.lit_share() > 0.2


def fight_kickboxing(s, game, name, two_players):
    """The fight is up: the people walk their fighters to the middle and hit
    out; the screenshots show the platform in the event's palette, moving,
    and, with two players, the two views side by side."""
    in_event = in_kickboxing(s)
    start = wait_for(game, name + "-title", in_event, 90, every=1.0)
    check(len(start.colours()) <= 256, "%s: an 8-bit screen" % name)
    # The status band at the bottom: faces, bars and item icons; with two
    # players the black divider between the views, three pixels wide at x 319.
    band = (0, 400 / 480, 1, 1)
    divider = (319.5 / 640, 0.02, 321.5 / 640, 380 / 480)

    def divider_dark(shot):
        dark = sum(1 for c in shot.samples(divider, step=1) if max(c) <= 24)
        return shot.note("dark pixels of the divider, of all, " + region_text(divider),
                         (dark, sum(1 for _ in shot.samples(divider, step=1))))

    def fight_shown(shot):
        dark, total = divider_dark(shot)
        return (in_event(shot) and len(shot.colours()) > 40 and shot.changed_share(start) > 0.01 and
                shot.lit_share(band) > 0.3 and (not two_players or (total and dark / total > 0.95)))

    # Any key of a player passes over the title (a starved machine may show
    # the fight already); then the fighters walk towards the middle.
    game.focus()
    xdo("key", "ctrl")
    time.sleep(1.5)
    xdo("keydown", "Right")
    if two_players:
        xdo("keydown", "s")  # the second player's down: towards the middle from his corner
    time.sleep(2.5)
    xdo("keyup", "Right")
    if two_players:
        xdo("keyup", "s")

    def hit_out():  # the first player's punches, kicks and specials
        xdo("keydown", "ctrl")
        time.sleep(0.4)
        xdo("keyup", "ctrl")
        time.sleep(0.15)
    # Looks between the blows until one shows the fight. Not long: fighters
    # knocked off the platform end it, and once both people of the machine
    # are down the event is over (a starved machine gets there sooner, as
    # its keys and looks come late).
    fight = wait_for(game, name + "-fight", fight_shown, 30, between=hit_out, fail=False)
    check(in_event(fight), "%s: the fight in the event's palette (%.2f)" % (
        name, fight.palette_share(kick_palette(s))))
    colours = len(fight.colours())
    check(colours > 40, "%s: the arena, the pillars and the fighters, %d colours" % (name, colours))
    check(fight.changed_share(start) > 0.01,
          "%s: the fight moved on from its first picture (%.3f changed)" % (name, fight.changed_share(start)))
    check(fight.lit_share(band) > 0.3, "%s: the status band is drawn (%.2f lit)" % (name, fight.lit_share(band)))
    if two_players:
        dark, total = divider_dark(fight)
        check(total and dark / total > 0.95, "%s: two views with the divider between them (%d of %d dark)" % (
            name, dark, total))
    return fight


def training_kickboxing(s):
    game, menu_palette, picker = open_training_picker(s)
    # The picker is two rows of five: event 8 is the third of the second row.
    game.key("Down", "Right", "Right", pause=0.4)
    moved = wait_for(game, "05-picker-on-kickboxing", lambda shot: shot.changed_share(picker) > 0.001, 30,
                     fail=False)
    check(moved.changed_share(picker) > 0.001, "the picker moved to PLATFORM KICKBOXING")
    game.key("Return", pause=1.5)
    newgame = wait_for(game, "06-new-game",
                       lambda shot: shot.changed_share(moved) > 0.3 and shot.lit_share() > 0.05, 60)
    new_game_names(s, game, ["ANNA"])
    wait_for(game, "07-loading", lambda shot: in_kickboxing(s)(shot), 60,
             between=lambda: game.key("ctrl", pause=1.5))
    fight_kickboxing(s, game, "08-kickboxing", False)
    check(end_event_by_code(game, "09-end", in_kickboxing(s)), "the typed code ends the fight")
    wait_for(game, "10-back-in-menu",
             lambda shot: shot.palette_share(menu_palette) >= 0.9 and
             highlighted_row(shot) == MENU_CHAMPIONSHIP, 90,
             between=lambda: game.key("Up", "Return", pause=2.0))
    time.sleep(1.0)
    quit_from_menu(game, main_menu(s, game, "11-main-menu-again"))


def championship_kickboxing(s):
    """Two people on one machine through a championship to event 8: every
    event before it is ended by the hidden code, the shops and cut-scenes are
    passed with Up and Return."""
    game = s.start()
    game.find_window()
    skip_intro(s, game)
    menu = main_menu(s, game, "03-main-menu")
    choose_row(game, MENU_CHAMPIONSHIP, menu)
    game.key("Down", "Return", pause=1.0)  # MULTIPLAYER GAME
    game.key("Down", "Return", pause=1.5)  # past the network, TWO PLAYERS LOCAL
    new_game_names(s, game, ["ANNA", "BERT"])
    game.key("ctrl", pause=1.5)  # the start
    # The events before it, known by their palettes; one not known here is
    # ended all the same once a few looks have not shown a change of screen.
    event_palettes = [bmp_palette(p) for p in (s.data(name) for name in (
        "data/comp/palette.bmp", "data/climb/statnew2.bmp", "data/dog/palette.bmp",
        "data/hippo/palette.bmp", "data/swim/statnew2.bmp", "data/skate/palette.bmp")) if p]
    in_kick = in_kickboxing(s)
    # Seven events with their shops and cut-scenes: six minutes on a loaded
    # machine with a sanitized build, and more on two cores. The road may
    # take what the scenario's own limit leaves but for the fight's checks.
    deadline = s.began + INSIDE_LIMIT_S - 150
    road = s.begin("04-road", "the road through the events", in_kick,
                   round(deadline - time.monotonic()))
    reached = road.looks(in_kick)
    unknown = 0
    n = 0
    while True:
        n += 1
        name = "04-road-%03d" % n
        shot = game.shot(name)
        # The last twenty looks are kept for a failure's report.
        s.forget("04-road-%03d" % (n - 20))
        if reached(shot):
            road.end("reached")
            break
        if time.monotonic() > deadline or not game.alive():
            raise Failure("PLATFORM KICKBOXING never came (see %s)" % shot.shown)
        known = [p for p in event_palettes if shot.palette_share(p) >= 0.85]
        if shot.lit_share() > 0.2 and (known or unknown >= 8):
            # The event's own colours tell when it has gone: its palette,
            # or those of the screen that stayed. The code must end an event
            # known by its palette; a screen that stayed is only taken for
            # one, and where the code does nothing the road goes on.
            own = known[0] if known else Palette(sorted(shot.colours()), "those of " + name)
            in_this = lambda shot, own=own: shot.palette_share(own) >= 0.85 and shot.lit_share() > 0.2
            end_event_by_code(game, name, in_this, required=bool(known))
            s.step = road  # a later failure reports the road, not the code's waits
            unknown = 0
        else:
            unknown += 1
            game.key("Up", "Return", pause=1.5)
        time.sleep(1.0)
    fight_kickboxing(s, game, "05-kickboxing", True)
    game.stop()


SCENARIOS = {
    "training_throw": training_throw,
    "training_kickboxing": training_kickboxing,
    "championship_kickboxing": championship_kickboxing,
}
