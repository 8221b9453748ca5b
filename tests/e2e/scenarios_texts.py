"""Scenarios of texts as a newcomer reads them: the training descriptions and
the help page with every letter in its box, and the new game taken by Enter
with a long name in its box.
"""
from harness import (bmp_palette, check, settled, wait_for)
from steps import (check_text_in_box, country_choice_up, new_game_names, new_game_up,
                   open_training_picker, text_pixels, type_name)


# ---------------------------------------------------------------- texts in their boxes

# The training picker's text panel and the box of its title and description;
# the options overlay's box and the rows of its help page.
PICKER_PANEL, PICKER_TEXT = (50, 270, 589, 470), (66, 312, 573, 460)
# (the rows and, under them, the line that tells how to scroll).
OVERLAY_BOX, HELP_ROWS = (120, 90, 520, 390), (136, 106, 504, 370)


def texts_in_their_boxes(s):
    """The training picker's descriptions and the help overlay of COMPUTER
    THROW, as a newcomer reads them: every letter inside its box."""
    game, menu_palette, picker = open_training_picker(s)
    check_text_in_box(picker, "COMPUTER THROW's description", PICKER_PANEL, PICKER_TEXT, 400)
    game.key("Right", "Right", "Right", pause=0.4)
    doggie = wait_for(game, "05-picker-doggie", lambda shot: shot.changed_share(picker) > 0.001, 30,
                      fail=False)
    check(doggie.changed_share(picker) > 0.001, "the picker moved to NICE DOGGIE JUMP")
    doggie = settled(game, "05-picker-doggie", doggie, tuple(
        v / (640, 480)[i % 2] for i, v in enumerate(PICKER_PANEL)))
    check_text_in_box(doggie, "NICE DOGGIE JUMP's description", PICKER_PANEL, PICKER_TEXT, 400)
    game.key("Left", "Left", "Left", pause=0.4)

    game.key("Return", pause=1.5)
    wait_for(game, "06-new-game",
             lambda shot: shot.changed_share(picker) > 0.3 and shot.lit_share() > 0.05, 60)
    new_game_names(s, game, ["ANNA"])
    throw_palette = bmp_palette(s.data("data/comp/palette.bmp"))
    in_event = lambda shot: shot.palette_share(throw_palette) >= 0.9 and shot.lit_share() > 0.2
    event = wait_for(game, "07-computer-throw", in_event, 60,
                     between=lambda: game.key("ctrl", pause=1.5))
    # The overlay (Escape), its HELP item (the ninth) and the event's page;
    # the keys that move in it once it is up (it starts with no press).
    overlay = (120 / 640, 90 / 480, 520 / 640, 390 / 480)
    game.key("Escape", pause=0.5)
    wait_for(game, "08-overlay", lambda shot: shot.changed_share(event, overlay) > 0.2, 30)
    game.key(*(["Down"] * 8), pause=0.3)
    game.key("Return", pause=1.0)
    help_page = wait_for(game, "08-help", lambda shot: shot.changed_share(event, overlay) > 0.2, 30,
                         fail=False)
    check(help_page.changed_share(event, overlay) > 0.2,
          "the help page is up over the event")
    help_page = settled(game, "08-help", help_page, overlay)
    check_text_in_box(help_page, "the help page", OVERLAY_BOX, HELP_ROWS, 800)
    game.key("Escape", "Escape", pause=0.5)
    game.stop()


# ---------------------------------------------------------------- the new game by Enter

# The name field's rows of the first player's box on the new-game screen
# (over them his athlete's face, flag and white bars) and the name's box
# in it (NewGameNameBox(0)).
NEW_GAME_BOX, NEW_GAME_NAME = (44, 166, 176, 202), (53, 173, 167, 193)


def new_game_with_enter(s):
    """A newcomer reads "PRESS ENTER TO START THE GAME" and does so: Enter
    takes the name, the athlete, the country and the start (the keypad's
    Enter one of them), and the name of ten wide letters stays in its box."""
    game, menu_palette, picker = open_training_picker(s)
    game.key("Return", pause=1.5)
    newgame = wait_for(game, "05-new-game",
                       lambda shot: shot.changed_share(picker) > 0.3 and new_game_up(s)(shot), 60)
    type_name(game, 0, "WWWWWWWWWW", "06-name-typed")
    named = wait_for(game, "06-name-typed",
                     lambda shot: text_pixels(shot, NEW_GAME_BOX, NEW_GAME_NAME)[0] > 150, 30, fail=False)
    check_text_in_box(named, "the name of ten W in its box", NEW_GAME_BOX, NEW_GAME_NAME, 150)
    game.key("Return", pause=1.0)   # the name
    game.key("Return", pause=0.5)   # the athlete, then his cry
    wait_for(game, "06-country", country_choice_up, 60)
    game.key("KP_Enter", pause=1.0)  # the country, by the keypad's Enter
    ready = game.shot("07-ready")
    check_text_in_box(ready, "the name taken, in its box", NEW_GAME_BOX, NEW_GAME_NAME, 150)
    throw_palette = bmp_palette(s.data("data/comp/palette.bmp"))
    in_event = lambda shot: shot.palette_share(throw_palette) >= 0.9 and shot.lit_share() > 0.2
    # "PRESS ENTER TO START THE GAME": Enter only, never the fire key.
    wait_for(game, "08-computer-throw", in_event, 60, between=lambda: game.key("Return", pause=2.0))
    check(True, "Enter started the game: COMPUTER THROW is up")
    game.stop()


SCENARIOS = {
    "texts_in_their_boxes": texts_in_their_boxes,
    "new_game_with_enter": new_game_with_enter,
}
