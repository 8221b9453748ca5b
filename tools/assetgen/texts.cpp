// Help texts of the in-game options overlay: a general page and one page per
// event (menu\txt\help<event>.txt).
#include <string>

#include "tools/assetgen/gen.h"

namespace assetgen {

namespace {

// Each line of a help file is one paragraph: the overlay wraps it to its
// own width by the font's real widths, so the texts carry no line breaks of
// their own. {ACTION 1}, {ACTION 2}, {DIRECTIONS} and the like are replaced
// with the keys the player has when the page is shown.
const char* const kGeneral =
    "KELVANTHROP - HELP\n"
    "\n"
    "Four athletes meet in ten comic events. Play alone against the computer, two on one "
    "machine, or over a network.\n"
    "\n"
    "Esc: open and close this menu.\n"
    "F12: type a message or a command.\n"
    "F11 + F12: save a screenshot.\n"
    "\n"
    "Between events the shop sells training, weapons, power pills and energy juice. Type SAVE "
    "GAME 1 to SAVE GAME 5 in the shop to save the championship, and LOAD GAME 1 to LOAD GAME 5 "
    "on the new game screen to carry on.\n";

// One page per event, in event order: entry e - 1 becomes help<e>.txt. For example, kEventHelp[0]
// is written as help1.txt and kEventHelp[9] as help10.txt, so reordering the entries moves a page
// to another event. Each page opens with the event's name in capitals, then an empty line, because
// every line is shown as its own paragraph. The declared size of 10 matches the ten initialisers;
// any entry left out would be null, and ToBytes would then build a string from a null pointer. The
// camera keys in the 3D MAZE page are written out literally rather than as placeholders, so they
// stay the same whatever keys the player has set.
const char* const kEventHelp[10] = {
    "COMPUTER THROW\n\nTap {ACTION 2} again and again to spin up and run at the line: the faster you "
    "tap, the harder you throw. As you near the line, in the last second of your run, hold {ACTION 1}: "
    "the needle of the ANGLE meter swings up from flat, drops back and swings up again. Let go while "
    "the needle points halfway up, before you reach the line; run over the line and you drop the "
    "computer at your feet. It must come down past the line, or it is a foul. Hold {ACTION 1 OF PLAYER "
    "1} while a computer player runs up to skip its throw (not in a network game). Three attempts each; "
    "the longest throw counts.\n",
    "CRAZY CLIMBING\n\nClimb the skyscraper with {UP} and move along the wall with {LEFT} and "
    "{RIGHT}. Dodge what falls from the sky and the window sills, and reach out for money, "
    "ammunition and juice. {ACTION 1} with {UP} or {DOWN} and a side punches or kicks. "
    "{ACTION 2} steps from the fists to the weapon and the power pill (shown in your panel); "
    "{ACTION 1} with {UP} or a side then throws the weapon, or takes a pill. On the roof wait "
    "for the helicopter's ladder. Fastest off the roof wins.\n",
    "HIPPO RUN\n\nWalk with {DIRECTIONS}. {ACTION 1} uses what your panel shows: it punches, "
    "throws your weapon the way you face, takes a power pill or pushes. You start with the punch: "
    "while you stand or walk, {ACTION 2} steps to the weapon, the power pill and the push, and back to "
    "the punch (the weapon only while you have some). With the push chosen, walk round behind your "
    "hippo (below it and to its left) and on up the course with {UP} and {RIGHT} held together, and "
    "press {ACTION 1} once each time you are up against it: the shove sends it a few steps on, you "
    "walk after it and shove again. A push pressed before you touch the hippo is wasted and slows you "
    "down. A shove is as strong as you are (train your strength in the shop), and a power pill makes "
    "it twice as strong for fifteen seconds. Each shove costs a point of energy, and with your energy "
    "nearly gone you cannot shove: walk or stand a while to get your breath back. Watch the map to see "
    "where the others are. Fastest time wins.\n",
    "NICE DOGGIE JUMP\n\nTap {ACTION 2} again and again to run up, all the way to the pits: only a "
    "fast run carries you over the dogs. Keep tapping on in the air to fly further. To take off, hold "
    "{ACTION 1}: the needle of the ANGLE meter rises from flat, and you let go as it points halfway up. "
    "It sets the angle of the take-off; held longer than half a second it drops back to flat, and a "
    "take-off from there is feeble. Start holding about half a second before your feet reach the first "
    "pit of dogs, for the hop; then take off again the moment you land, for the step over the second "
    "pit and the jump over the third, into the pit beyond. A fall over the dogs or a landing short of "
    "the pit is a foul. Hold {ACTION 1 OF PLAYER 1} while a computer player runs up to skip its jump "
    "(not in a network game). Three attempts each; the longest counts.\n",
    "TROUBLED WATERS\n\nSwim through the underwater maze to the exit with {DIRECTIONS}; your "
    "swimmer keeps going a while after you let go. Sharks, eels and jellyfish get in the way. Watch "
    "the AIR bar in your panel: it lasts from about half a minute to a minute of swimming (the more "
    "endurance, the longer), runs out quicker while you hang still, and without air you can only "
    "crawl. To get it back, stop right over an air pump, your swimmer on the pump itself and not "
    "beside it, and let go of the keys: after a moment he stays there and breathes until the AIR bar "
    "is full (about twenty seconds from empty). {ACTION 1} throws your weapon the way you swim. "
    "{ACTION 2} switches to the power pill, which {ACTION 1} then takes, and back to the weapon (shown "
    "in your panel). Fastest time wins.\n",
    "FULL CONTACT FIGURE SKATING\n\nSkate with {DIRECTIONS}; the skater keeps his momentum. "
    "{ACTION 1} attacks. {ACTION 2} steps from the attack to the weapon, the power pill "
    "and the jump, and back (shown in your panel): {ACTION 1} then throws, takes a pill or "
    "jumps. Only landed jumps score, the more the faster you skate; a jump needs energy. A jump "
    "carries you on across the ice: take off in the open, going fast, with the boards and the others "
    "well ahead, or you fall. Most points wins.\n",
    "3D MAZE\n\nCatch the key man and carry his key to the exit door. He waits in one of the big "
    "square halls. Walk with {UP} and {DOWN}, turn with {LEFT} and {RIGHT}: a held turn speeds up, "
    "so stop at a corner to turn, and a short tap turns a little. {ACTION 1} throws your weapon; "
    "{ACTION 2} steps to the power pill and the fists, and back to the weapon (shown in your "
    "panel), which {ACTION 1} then uses.\n"
    "\n"
    "Catching the key man scores 5000 and opens the exit door (a green door on the map once you "
    "have seen it): walk straight into it, and take a power pill on the way, which doubles your "
    "speed for about ten seconds. Whoever carries the key (shown by his face) and is "
    "knocked down drops it and loses the 5000, and the computer players go after a person who "
    "carries it: hit a carrier again and again till he falls, and catch the key man where he lands. "
    "A hit scores 50, a throw that hits 20; being hit costs as much. The event ends when the key is "
    "carried out.\n"
    "\n"
    "The camera: F1 held with 1 or 2 turns it round you, with 3 or 4 brings it nearer or takes "
    "it further; F2 held with 1 or 2 raises or lowers it, with 3 or 4 tilts the view down or "
    "up. F3 shows another player's view. F4 shows or hides the map: white lines for the walls round "
    "where you have been, a dot for each player there. Two on one keyboard: F5 to F8 with 7, 8, 9 and 0 "
    "do the same for the right view.\n",
    "PLATFORM KICKBOXING\n\nMove with {DIRECTIONS}. {ACTION 1} punches; kept down, it goes on to "
    "kick and then to the special attack. {ACTION 2} steps from the fists to the weapon and the power "
    "pill (shown in your panel), which {ACTION 1} then throws or takes. Blows score points. Keep away "
    "from the edges: whoever falls off the platform, walking over its edge or knocked flying, is out "
    "of the fight and his score becomes -400, or 100 more for each fighter already down, and once "
    "every person in the game has fallen off, the event ends at once, "
    "however long the clock still runs.\n",
    "JAVELIN CATCH\n\nRun with {DIRECTIONS} (two held together run straight along the "
    "field's edges) and stand where something falls to catch it: a javelin is a point, juice "
    "energy, a crate ammunition, a bag money; a bomb explodes. Its shadow on the field shows where "
    "it comes down. Between the cannon's salvos wait in the middle of the field, from where most of "
    "what falls is in reach. Nothing is caught while "
    "{ACTION 1} is held for a punch or a throw. {ACTION 1} punches; {ACTION 2} steps to the "
    "weapon and the power pill (shown in your panel), which {ACTION 1} then throws or takes, "
    "and back to the fists. Most javelins wins.\n",
    "ROLLER DERBY\n\nTwo laps of the twisting track. {UP} pushes off: your skater strides, pushing "
    "once as each stride begins (a stride lasts 0.6 to 1 second, by skater), so keep {UP} down "
    "until you feel the push, then let go and roll: one push carries him a long way. Each push costs "
    "3 energy. You get your breath back about 2 a second while {UP} is up, but only about 1 every 3 "
    "seconds while it is held: held down, {UP} pushes every stride and soon leaves you too tired to "
    "push at all. When your energy runs low, roll until some is back.\n\nFour or five pushes from a "
    "standstill give the pace for the bends: keep it with a push "
    "each time you feel him slow, about one every two seconds. On the straights push him a couple of "
    "pushes faster, but as a bend comes up slow down ({DOWN} brakes) back to bend pace: any faster "
    "and he turns too wide for it. With {LEFT} and {RIGHT} steer for the way the track runs a little "
    "ahead of you and keep to its middle; let go of a turn a moment before you face the right way, "
    "as he swings on. Rolling into a wall stops you dead, while with {UP} held you slide along it. "
    "Steer past the blinking mines: one knocks you down, and you get up only when the energy it cost "
    "is back.\n\n{ACTION 1} punches; {ACTION 2} steps to the weapon and the power pill (shown in your "
    "panel), which {ACTION 1} then throws or takes: a pill doubles your pushes for twenty seconds. "
    "Fastest time wins.\n"};

// Copies the characters of a string into Bytes. No terminating zero is added. When it is called
// with a char pointer, the temporary std::string stops at the first zero byte, so each written
// file is exactly as long as its text.
Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

// Writes one general page and kHelpPages event pages, all under the program root. The general page
// has a fixed name; the event pages are numbered from 1. Because the loop indexes kEventHelp,
// kHelpPages must not be more than the ten entries of that array.
void GenerateTexts(Output& out) {
  // The doubled backslashes are C++ escapes, so the path written is menu\txt\genHelp.txt, using
  // the separator the game's paths use.
  out.Write(Root::Program, "menu\\txt\\genHelp.txt", ToBytes(kGeneral));
  for (int e = 1; e <= kHelpPages; ++e)
    out.Write(Root::Program, "menu\\txt\\help" + std::to_string(e) + ".txt", ToBytes(kEventHelp[e - 1]));
}

}  // namespace assetgen
