"""The game's screens as the scenarios go through them: the intro, the main
menu and its rows, the training picker, the new game, text in its box, and
the command line with its hidden codes. Each step waits for what it looks
for in screenshots (harness.py) and fails saying what it saw.
"""
import time

from harness import (Failure, Skip, bmp_palette, check, game_region, region_text, screen_is_up,
                     wait_for, xdo)


# ---------------------------------------------------------------- the intro and the menus

def skip_intro(scenario, game):
    """The intro plays (moving pictures), and the cut-scenes give way to a
    key: Escape, as often as it takes until the menu's picture is up (an
    Escape that comes while the next screen is still being built is used
    up by the change, so one press a clip need not be enough)."""
    first = screen_is_up(game, "01-intro", seconds=60)
    time.sleep(1.0)
    later = game.shot("02-intro-later")
    check(first.lit_share() > 0.05, "the intro shows a picture (lit %.2f)" % first.lit_share())
    check(later.changed_share(first) > 0.01 or later.lit_share() > 0.05,
          "the intro moves on (%.2f of the picture changed)" % later.changed_share(first))
    pic = scenario.data("program/menu/logomain.bmp")
    if pic is None:
        return
    menu_palette = bmp_palette(pic)
    # Escape does nothing in the main menu itself.
    wait_for(game, "02-past-the-intro",
             lambda shot: shot.palette_share(menu_palette) >= 0.9 and shot.lit_share() > 0.05, 120,
             between=lambda: game.key("Escape", pause=1.0), fail=False)


def main_menu(scenario, game, name):
    """The main menu is up: drawn through the palette of its logo picture."""
    if "No main menu screen is registered." in game.output():
        raise Skip("the program has no main menu screen yet")
    pic = scenario.data("program/menu/logomain.bmp")
    check(pic is not None, "the data set has the menu's logo picture")
    shot = screen_is_up(game, name, seconds=40, palette=bmp_palette(pic))
    time.sleep(0.5)
    if "No main menu screen is registered." in game.output():
        raise Skip("the program has no main menu screen yet")
    check(game.alive(), "%s: the game waits in its main menu" % name)
    colours = len(shot.colours())
    check(colours > 8, "%s: a drawn picture, %d colours" % (name, colours))
    check(colours <= 256, "%s: an 8-bit screen (%d colours)" % (name, colours))
    check(shot.palette_share(bmp_palette(pic)) >= 0.9,
          "%s: the menu's palette in use (%.2f of the picture)" % (
              name, shot.palette_share(bmp_palette(pic))))
    check(highlighted_row(shot) == MENU_CHAMPIONSHIP,
          "%s: the first row is highlighted (found %s)" % (name, highlighted_row(shot)))
    return shot


# The main menu's rows, top to bottom; the menu opens on the first.
MENU_CHAMPIONSHIP, MENU_TRAINING, MENU_CONTROLS, MENU_HALL, MENU_CREDITS, MENU_QUIT = range(1, 7)
# Where the menu's rows are drawn (fractions of the window): the panel
# 50..590 x 244..468 of the 640x480 screen.
MENU_PANEL = (50 / 640, 244 / 480, 590 / 640, 468 / 480)


def highlighted_row(shot):
    """The menu row drawn in the highlight font (yellow letters), or None.
    Row r's text stands in the band 247 + 28r .. 275 + 28r of the 480 lines."""
    counts = {}
    for r in range(MENU_CHAMPIONSHIP, MENU_QUIT + 1):
        band = (0.25, (247 + 28 * r) / 480, 0.75, (275 + 28 * r) / 480)
        counts[r] = sum(1 for c in shot.samples(band, step=2)
                        if c[0] > 200 and c[1] > 150 and c[2] < 100)
    row = max(counts, key=counts.get)
    return shot.note("highlighted menu row (yellow pixels > 50)", row if counts[row] > 50 else None)


def rows_with_text(shot):
    """How many of the menu's rows, from the first on, show letters (white,
    or the highlight's yellow): 6 in the main menu, 3 in the championship's
    SOLO GAME / MULTIPLAYER GAME / PREVIOUS MENU, 4 in OPTIONS, 5 in its
    CONFIGURE CONTROL."""
    n = 0
    for r in range(MENU_CHAMPIONSHIP, MENU_QUIT + 2):
        band = (0.08, (247 + 28 * r) / 480, 0.92, (275 + 28 * r) / 480)
        letters = sum(1 for c in shot.samples(band, step=2)
                      if min(c) > 225 or (c[0] > 200 and c[1] > 150 and c[2] < 100))
        if letters < 50:
            break
        n += 1
    return shot.note("menu rows with text (>= 50 letter pixels each)", n)


def wait_menu(game, name, rows, seconds=60):
    """Waits until a menu of so many rows is drawn, its first row lit."""
    shot = wait_for(game, name, lambda shot: rows_with_text(shot) == rows and
                    highlighted_row(shot) == MENU_CHAMPIONSHIP, seconds, fail=False)
    check(rows_with_text(shot) == rows and highlighted_row(shot) == MENU_CHAMPIONSHIP,
          "%s: a menu of %d rows, the first lit (found %d rows, row %s lit)" % (
              name, rows, rows_with_text(shot), highlighted_row(shot)))
    return shot


def choose_row(game, row, before=None):
    """From the first row down to row, then Return; the highlight (the
    text region of the rows) moves on the way."""
    for _ in range(row - 1):
        game.key("Down", pause=0.3)
    # A starved game takes the presses some frames later.
    after = wait_for(game, "menu-row-%d" % row, lambda shot: highlighted_row(shot) == row, 30,
                     fail=False)
    check(highlighted_row(after) == row,
          "row %d is highlighted (found %s)" % (row, highlighted_row(after)))
    if before is not None and row > 1:
        check(after.changed_share(before, MENU_PANEL) > 0.002,
              "the menu panel changed (%.3f)" % after.changed_share(before, MENU_PANEL))
    game.key("Return", pause=0.8)


def quit_from_menu(game, menu_shot=None):
    choose_row(game, MENU_QUIT, menu_shot)
    # The credits picture stands for a few seconds before the program ends;
    # a starved sanitized build takes longer to shut down.
    status = game.wait_exit(90)
    check(status is not None, "the game ends after quit from the main menu")
    check(status == 0, "exit status 0 (got %s)" % status)


def open_training_picker(s):
    """Starts the game and goes past the intro and the main menu's SINGLE
    EVENT to the picker, which opens on the first event, COMPUTER THROW.
    Returns the game, the menu's palette and the picker's screenshot."""
    game = s.start()
    game.find_window()
    skip_intro(s, game)
    menu = main_menu(s, game, "03-main-menu")
    menu_palette = bmp_palette(s.data("program/menu/logomain.bmp"))
    choose_row(game, MENU_TRAINING, menu)
    # The chosen row flashes and the picker's palette fades in first: a
    # loaded machine takes a while.
    picker = wait_for(game, "04-training-picker",
                      lambda shot: shot.changed_share(menu, MENU_PANEL) > 0.2, 60)
    time.sleep(0.5)
    picker = game.shot("04-training-picker")
    check(picker.changed_share(menu, MENU_PANEL) > 0.2,
          "the training picker replaces the menu rows (%.2f of the panel changed)"
          % picker.changed_share(menu, MENU_PANEL))
    return game, menu_palette, picker


# ---------------------------------------------------------------- the new game

def new_game_up(s):
    """The new-game screen is up: drawn in the palette of its boxes."""
    palette = bmp_palette(s.data("program/menu/boxes8.bmp"))
    return lambda shot: shot.palette_share(palette) >= 0.9 and shot.lit_share() > 0.05


def name_field(slot):
    """The name field of a player's box on the new-game screen, and the
    name's box in it (see NEW_GAME_BOX)."""
    dx = 140 * slot
    return (44 + dx, 166, 176 + dx, 202), (53 + dx, 173, 167 + dx, 193)


def type_name(game, slot, name, shot_name):
    """Types the player's name until it shows in his box: letters typed while
    a screen is still being built are not the new screen's, so a name that
    did not arrive is rubbed out and typed again."""
    box, field = name_field(slot)
    shown = lambda shot: text_pixels(shot, box, field)[0] > 60
    shot = None
    for _ in range(3):
        game.focus()
        xdo("type", "--delay", 120, name)
        shot = wait_for(game, shot_name, shown, 10, fail=False)
        if shown(shot):
            return shot
        game.key(*(["BackSpace"] * 12), pause=0.05)
    raise Failure("%s: the typed name never showed in its box (see %s)" % (shot_name, shot.shown))


# The big flag of the country choice in the middle of the new-game screen,
# in its yellow frame.
BIG_FLAG = (270 / 640, 295 / 480, 370 / 640, 382 / 480)


def country_choice_up(shot):
    frame = sum(1 for c in shot.samples(BIG_FLAG, step=2) if c[0] > 200 and c[1] > 150 and c[2] < 100)
    return shot.note("yellow pixels of the big flag's frame, " + region_text(BIG_FLAG), frame) > 800


def new_game_names(s, game, names):
    """The new-game screen for each person in turn: the name typed and taken
    with Return, the athlete and, once his cry is over and the flags show,
    the country with the fire key (Control)."""
    wait_for(game, "new-game", new_game_up(s), 60)
    for slot, name in enumerate(names):
        type_name(game, slot, name, "new-game-name-%d" % slot)
        game.key("Return", pause=1.0)
        game.key("ctrl", pause=0.5)  # the athlete, then his cry
        wait_for(game, "new-game-country-%d" % slot, country_choice_up, 60)
        game.key("ctrl", pause=1.0)  # the country


# ---------------------------------------------------------------- text in its box

def text_pixels(shot, frame, box):
    """The white letters of the menu fonts inside a panel (frame) of the
    screen: how many stand in the text's box and how many outside it.
    Rectangles are (x0, y0, x1, y1) in the game's 640x480 pixels; the box is
    taken one pixel larger for the window's scaling."""
    sx, sy = shot.width / 640.0, shot.height / 480.0
    bx0, by0, bx1, by1 = box[0] - 1, box[1] - 1, box[2] + 1, box[3] + 1
    inside = outside = 0
    for y in range(int(frame[1] * sy), int(frame[3] * sy)):
        gy = y / sy
        row = y * shot.width * 3
        for x in range(int(frame[0] * sx), int(frame[2] * sx)):
            i = row + x * 3
            if shot.rgb[i] > 225 and shot.rgb[i + 1] > 225 and shot.rgb[i + 2] > 225:
                gx = x / sx
                if bx0 <= gx < bx1 and by0 <= gy < by1:
                    inside += 1
                else:
                    outside += 1
    return shot.note("white letter pixels inside / outside the box %s in the panel %s" % (box, frame),
                     (inside, outside))


def check_text_in_box(shot, what, frame, box, least):
    inside, outside = text_pixels(shot, frame, box)
    check(inside >= least, "%s: the text is shown (%d letter pixels)" % (what, inside))
    check(outside == 0, "%s: no letter outside its box (%d pixels outside, see %s)"
          % (what, outside, shot.shown))


# ---------------------------------------------------------------- the command line and its codes

# The command line (F12) is a band of the overlay's tiles along the top, x 8
# to 632, y 8 to 31 of the game's pixels, and the messages come under it from
# y 31 (a code's answer, as "COMPUTER: Speed changed", stays 80 frames). Its
# two ends are read, left and right of the strip some events show their hints
# in (x 110-530, y 4-28): they change as one when the line opens, which a
# cloud or a bird passing does not do. The tiles are dark blue, and over a
# night sky of dark blue they differ from it by little: any change counts.
LINE_ENDS = (game_region(10, 10, 105, 28), game_region(535, 10, 630, 28))
# A message comes on a band of the same tiles, each band tiled from its own
# top left corner: the first message's from y 33, 25 lines under the line's.
# So where the band holds no letters it shows what the open line shows 25
# lines higher, which a picture moving under it does not. It is read right
# of the line's prompt ("> " and the cursor) and within the speed codes'
# answer (x 60-160, y 34-55 of the game's pixels).
MESSAGE_BAND = (60, 34, 160, 55)
MESSAGE_BELOW_LINE = 25
# Below the line and its messages: where a running game's picture moves.
UNDER_LINE = game_region(0, 60, 640, 400)


def game_pixel(shot, gx, gy):
    """The colour shot shows for the game's pixel (gx, gy) of its 640 x 480,
    read in the middle of the pixel's place in the scaled picture."""
    i = (int((gy + 0.5) * shot.height / 480) * shot.width + int((gx + 0.5) * shot.width / 640)) * 3
    return shot.rgb[i], shot.rgb[i + 1], shot.rgb[i + 2]


def message_band_share(shot, opened):
    """Share of MESSAGE_BAND's pixels in shot that show the tiles of the line
    as opened shows it open, MESSAGE_BELOW_LINE lines higher: most of them
    where a message's band is (all but its letters), few elsewhere."""
    x0, y0, x1, y1 = MESSAGE_BAND
    n = same = 0
    for gy in range(y0, y1):
        for gx in range(x0, x1, 2):
            a, b = game_pixel(shot, gx, gy), game_pixel(opened, gx, gy - MESSAGE_BELOW_LINE)
            n += 1
            same += abs(a[0] - b[0]) + abs(a[1] - b[1]) + abs(a[2] - b[2]) <= 6
    return shot.note("share of %s showing the open line's tiles of %d lines higher (a message's band)"
                     % (region_text(game_region(*MESSAGE_BAND)), MESSAGE_BELOW_LINE), same / n)


def command_line_open(shot, closed, steady):
    """The line shows open in shot, against a steady shot with it closed:
    both ends of its band changed, and the picture is not in a fade
    (steady: the screen's own test, which a dimmed picture fails)."""
    return steady(shot) and all(shot.changed_share(closed, end, by=6) > 0.5 for end in LINE_ENDS)


NOT_UP = "not up"


def open_command_line(game, name, steady, seconds=20):
    """F12 held until the line is open: (the shot before, a shot after),
    None when it cannot be told open, NOT_UP when the screen to open it on
    (steady) was not there for seconds. A game busy in a fade or loading
    takes the press late, and then takes it with whatever was typed after
    it in one frame: opening the line throws that away, and the line stays
    open with nothing in it, every key of the players swallowed. So nothing
    is typed before the line is seen open, or (where the tiles hardly
    differ from the picture behind) the game seen running on since the
    press: two new pictures, neither of them in a fade, the first frame
    taking the press and the next opening the line."""
    closed = wait_for(game, name + "-closed", steady, seconds, fail=False)
    if not steady(closed):
        return NOT_UP
    game.hold("F12", 0.4)
    deadline = time.monotonic() + 8
    last, moves = None, 0
    while time.monotonic() < deadline:
        shot = game.shot(name + "-open")
        if command_line_open(shot, closed, steady):
            return closed, shot
        if steady(shot):
            if last is not None and shot.changed_share(last, UNDER_LINE, by=6) > 0.001:
                moves += 1
                if moves >= 2:
                    return closed, shot
            last = shot
        time.sleep(0.2)
    return None


def type_code(game, name, code, took_effect, steady, tries=3, required=True):
    """A hidden code typed on the command line, and again until it shows
    that it took effect: took_effect(name, closed, opened, enter) presses
    Return with enter() and looks for that for a while (closed and opened:
    the shots before and with the line open). A code lost on the way (a
    key the busy game did not take, a line that opened late) is typed anew,
    after Return closes a line left open.
    True when it took effect, NOT_UP when the screen to type it on was not
    there. A code that shows no effect after its tries fails the scenario,
    or with required=False (a screen only guessed to take it) returns False;
    the tries are told in a failure's report."""
    notes = game.s.notes
    for attempt in range(1, tries + 1):
        shots = open_command_line(game, "%s-line" % name, steady)
        if shots is NOT_UP:
            notes.append("%s, try %d: the screen to type it on was not up" % (code, attempt))
            return NOT_UP
        if shots is None:
            notes.append("%s, try %d: the command line never showed open" % (code, attempt))
            game.key("Return", pause=0.5)  # closes it, should it be open all the same
            continue
        closed, opened = shots
        game.focus()
        xdo("type", "--delay", 80, code)
        if took_effect(name, closed, opened, lambda: game.key("Return", pause=0.3)):
            notes.append("%s, try %d: took effect" % (code, attempt))
            print("  ok: %s took effect (try %d)" % (code, attempt), flush=True)
            return True
        notes.append("%s, try %d: typed on the open line, no effect seen" % (code, attempt))
        # A line left open, the code lost in it, is closed by Return (the
        # events take no Return of their own).
        game.key("Return", pause=0.5)
    if required:
        shot = game.s.last_shot
        raise Failure("%s: %s typed %d times, and no effect seen (see %s)" % (
            name, code, tries, shot.shown if shot else "no screenshot"))
    print("  (%s: no effect seen after %d tries)" % (code, tries), flush=True)
    return False


def speed_message_shown(game, seconds=60, running_s=3.0, slice_s=0.01):
    """took_effect for the speed codes: "COMPUTER: Speed changed" under the
    line, a message's band where the open line's picture had none; a code
    the game does not know shows nothing there. The answer stays 80 frames,
    at the fastest speed less than a screenshot may take: so Return is
    pressed with the game stopped, and then it runs a hundredth of a second
    at a time, a screenshot after each, until the band shows, for up to
    running_s of running (the press taken and the code's frame drawn) and
    seconds in all."""
    def shown(name, closed, opened, enter):
        least = max(0.4, message_band_share(opened, opened) + 0.3)
        band = lambda shot: message_band_share(shot, opened) >= least
        with game.stopped():
            enter()
            step = game.s.begin(name + "-message", "the code's answer, a hundredth of a second at a time",
                                band, seconds)
            looks = step.looks(band)
            deadline = time.monotonic() + seconds
            for _ in range(round(running_s / slice_s)):
                if time.monotonic() > deadline:
                    break
                game.run_for(slice_s)
                if looks(game.shot(name + "-message")):
                    step.end("reached")
                    return True
        step.end("gave up")
        return False
    return shown


def event_left(game, in_event, seconds=20, off_for=3.0):
    """took_effect for the code that ends the event: the event's picture is
    gone and stays gone for off_for seconds (longer than the fade between
    two contestants of an event lasts)."""
    def left(name, closed, opened, enter):
        enter()
        gone = lambda shot: not in_event(shot)
        step = game.s.begin(name + "-ending", "the event gone for %.0f s" % off_for, gone, seconds)
        looks = step.looks(gone)
        deadline = time.monotonic() + seconds
        since = None
        while time.monotonic() < deadline:
            if not looks(game.shot(name + "-ending")):
                since = None
            elif since is None:
                since = time.monotonic()
            elif time.monotonic() - since >= off_for:
                step.end("reached")
                return True
            time.sleep(0.5)
        step.end("gave up")
        return False
    return left


def end_event_by_code(game, name, in_event, required=True):
    """The hidden code that ends the running event, typed on the command
    line until the event is seen to end (see type_code): True when it
    ended, or was over already; with required=False, False when the code
    had no effect."""
    return type_code(game, name, "JUMP AHEAD", event_left(game, in_event), in_event,
                     required=required) is not False
