// The sample game played as an adventure, from the first frame to its end:
// the key opens the chest, whose stone-bow the bag's take action picks up;
// the owl talks when the bag's talk action and a click ask it to; in the
// orchard beyond the owl's lawn the bag's look and take actions find an
// apple, the wasps sting (the status display shows it), the apple heals,
// a stone knocks the nest down and the way home leads to the ending. And
// the game lost to the wasps, and started again.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include "playthrough.h"
#include "support/opening.h"

namespace {

const std::string kCommon = QX_SOURCE_DIR "/game/common/";

const uint32 kAppleRed = 0xDC323C;
const uint32 kNestGrey = 0xE1E6F0;
const uint32 kLitWindow = 0xF5C85A;

// How many of the opaque pixels of a w x h cell of a source picture,
// taken at (sx, sy), differ from the screen at (x, y); black is the
// transparent index 0.
int mismatches(const Look &look, const RgbImage &source, int sx, int sy, int w, int h, int x, int y) {
	int n = 0;
	for (int j = 0; j < h; ++j) {
		for (int i = 0; i < w; ++i) {
			const uint32 p = source.pixel(sx + i, sy + j);
			n += p != 0 && look.at(x + i, y + j) != p;
		}
	}
	return n;
}

RgbImage commonImage(const std::string &name) {
	RgbImage image;
	EXPECT_TRUE(readPng(kCommon + name, &image)) << name;
	return image;
}

// The status display's life bar, 64 x 8 at (409, 37), shows a row of
// life-bar.png (the damage level) in one of its twelve frames.
bool showsLifeBarLevel(const Look &look, int level) {
	const RgbImage bar = commonImage("life-bar.png");
	for (int frame = 0; frame < 12; ++frame) {
		if (mismatches(look, bar, 64 * frame, 8 * level, 64, 8, 409, 37) == 0) {
			return true;
		}
	}
	return false;
}

// The whole game, phase by phase. Frame numbers of the bag's and the
// talk's own screens count as frames too; the frames of the two films are
// left out here (each film costs one frame, the screen cleared for it) and
// added by the test: the opening film comes before all of them, the film
// of the walk home before kTheEnd. The bag panel, 400 x 68, opens
// at (120, 103): a click at (260, 133) selects its look icon, (305, 133)
// take, (350, 133) talk, (396, 123) and (428, 123) its first two slots.
const char *const kToTheOpenChest =
	// The key on the way right, Up on the doorstep: the room from frame 151.
	"at 2 press right\n"
	"at 107 release right\n"
	"at 107 press up\n"
	"at 152 release up\n"
	// Off the step and left until the key in the bag opens the chest, at 258.
	"at 152 press down\n"
	"at 175 release down\n"
	"at 175 press left\n"
	"at 258 release left\n";
const char *const kTheStoneBow =
	// The bag: Right chooses the take action; Enter at the chest takes the
	// stone-bow and its four stones.
	"at 262 tap return\n"
	"at 264 tap right\n"
	"at 266 tap return\n"
	"at 268 tap lalt\n";
const char *const kToTheOwl =
	// Down and out of the room, then left: through the garden's gate, onto
	// the owl's lawn from frame 452, and up to the owl, at x 336.
	"at 270 press down\n"
	"at 330 release down\n"
	"at 332 press left\n"
	"at 522 release left\n"
	// The bag's talk icon clicked, the bag closed, a click by the owl: the
	// talk, cut short line by line, to the friendly answer; the owl flies off.
	"at 524 tap return\n"
	"at 526 click 350 133\n"
	"at 528 tap return\n"
	"at 531 click 320 240\n"
	"at 537 tap lalt\n"
	"at 541 tap lalt\n"
	"at 545 tap lalt\n"
	"at 549 tap lalt\n"
	"at 553 tap lalt\n"
	"at 557 tap lalt\n";
const char *const kThroughTheOrchard =
	// West off the owl's lawn into the orchard, under the apple tree at x 480.
	"at 580 press left\n"
	"at 700 release left\n"
	// The bag's look icon clicked; Enter under the tree shows the apple.
	"at 702 tap return\n"
	"at 704 click 260 133\n"
	"at 706 tap return\n"
	"at 709 tap lalt\n"
	// Right in the bag chooses take; a click under the tree takes the apple.
	"at 711 tap return\n"
	"at 713 tap right\n"
	"at 715 tap return\n"
	"at 718 click 320 240\n"
	// On west under the wasps, the life bar shown, to x 196 below the
	// nest: a stone from the stone-bow (Space) knocks it down.
	"at 720 press left\n"
	"at 722 tap space\n"
	"at 792 release left\n"
	"at 794 tap lctrl\n"
	// The apple's slot clicked in the bag, Enter: it heals the stings.
	"at 835 tap return\n"
	"at 837 click 428 123\n"
	"at 839 tap return\n"
	"at 842 tap lalt\n"
	// With the wasps gone, the way home at the west end: the ending.
	"at 845 press left\n";
// After the film of the walk home: the hero walks on in the ending scene,
// and Enter ends the game.
const char *const kTheEnd =
	"at 900 release left\n"
	"at 905 tap lalt\n";

// The music tracks the run asked for, in order, from the "playMusic(NAME)
// track PATH" lines of the game's trace channel: the MIDI names of the
// scenes, the talk, the lost game and the ending, mapped to numbered tracks.
std::vector<std::string> tracksPlayed(const std::string &out) {
	std::vector<std::string> tracks;
	const std::string mark = "playMusic('";
	for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1)) {
		const size_t end = out.find('\n', at);
		const size_t track = out.rfind("/track", end);
		if (track != std::string::npos && track > at) {
			tracks.push_back(out.substr(track + 6, end - track - 6));
		}
	}
	return tracks;
}

// Each film: four seconds at 15 frames a second, a frame a tick.
const int kFilmFrames = 60;
const int kFilmFrameMs = 1000 / 15;

// The films as ffmpeg decodes the built files: 320x200 RGB frames.
std::vector<uint8> decodedFilm(const std::string &dir, const std::string &name) {
	const std::string out = dir + "/" + name + ".rgb";
	const std::string cmd = "ffmpeg -nostdin -v error -y -i '" QX_BINARY_DIR "/game/data/DATA/" + name +
		".AVI' -f rawvideo -pix_fmt rgb24 '" + out + "'";
	EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
	std::ifstream in(out, std::ios::binary);
	return std::vector<uint8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// How many pixels of film frame `index` differ from a full-size screenshot,
// where the film is shown doubled, 40 rows down.
int filmMismatches(const Look &look, const std::vector<uint8> &film, int index) {
	const size_t frameBytes = 320 * 200 * 3;
	if (film.size() < (index + 1) * frameBytes) {
		return -1;
	}
	int n = 0;
	for (int y = 0; y < 200; ++y) {
		for (int x = 0; x < 320; ++x) {
			const uint8 *p = &film[index * frameBytes + (y * 320 + x) * 3];
			n += look.at(2 * x, 40 + 2 * y) != (uint32)(p[0] << 16 | p[1] << 8 | p[2]);
		}
	}
	return n;
}

// The root mean square of the left channel of a 22050 Hz stereo WAV file
// between two times, in ms.
double loudness(const std::vector<uint8> &wav, long fromMs, long toMs) {
	double sum = 0;
	long n = 0;
	for (long i = fromMs * 22050 / 1000; i < toMs * 22050 / 1000; ++i) {
		const size_t at = 44 + 4 * (size_t)i;
		if (at + 2 > wav.size()) {
			break;
		}
		const int16 v = (int16)(wav[at] | wav[at + 1] << 8);
		sum += (double)v * v;
		++n;
	}
	return n ? std::sqrt(sum / n) : 0;
}

TEST_F(Playthrough, TheWholeAdventureFromTheFirstFrameToTheEnding) {
	watchTheOpening = true;
	const std::string input = shiftedInput(std::string(kToTheOpenChest) + kTheStoneBow + kToTheOwl + kThroughTheOrchard,
		kFilmFrames) + shiftedInput(kTheEnd, 2 * kFilmFrames);
	// Frames in the numbering of the phases above.
	auto game = [](int frame) { return frame + kFilmFrames; };
	auto ending = [](int frame) { return frame + 2 * kFilmFrames; };
	// Tick 1 clears the screen for the opening film, ticks 2 to 61 show it;
	// the film of the walk home follows the cleared screen of tick 956.
	const int intro = 2, walkHome = 957;
	const std::string summary = play(input, 2000,
		{ intro, intro + 45, intro + 59, game(534), game(708), game(710), game(719), game(795), game(841), game(843),
			walkHome + 10, walkHome + 50, ending(902) },
		false, "--audio=" + dir + "/out.wav --debug=info,game");
	// The garden's tune, the room's, the garden's again, the talk's, the
	// garden's after it, the orchard's and the ending's.
	EXPECT_EQ(tracksPlayed(summary), std::vector<std::string>({ "03.ogg", "09.ogg", "03.ogg", "04.ogg", "03.ogg", "06.ogg",
		"12.ogg" }));

	// The films, frame for frame as ffmpeg decodes them.
	const std::vector<uint8> opening = decodedFilm(dir, "INTRO");
	const std::vector<uint8> final = decodedFilm(dir, "FINAL");
	for (int index : { 0, 45, 59 }) {
		const Look frame{ shot(intro + index), "adventure-opening-" + std::to_string(index) };
		EXPECT_EQ(filmMismatches(frame, opening, index), 0) << "opening film frame " << index << frame.where();
	}
	for (int index : { 10, 50 }) {
		const Look frame{ shot(walkHome + index), "adventure-walk-home-" + std::to_string(index) };
		EXPECT_EQ(filmMismatches(frame, final, index), 0) << "walk-home film frame " << index << frame.where();
	}
	// And heard: the music path is empty, so what plays while a film runs
	// is its own sound (silent until four of its frames' sound are queued).
	std::ifstream in(dir + "/out.wav", std::ios::binary);
	const std::vector<uint8> wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	EXPECT_GT(loudness(wav, 50 + 5 * kFilmFrameMs, 50 + kFilmFrames * kFilmFrameMs), 1000) << "the opening film is silent";
	EXPECT_LT(loudness(wav, 0, 50), 1) << "the cleared screen is not";
	const std::string time = summaryLine(summary, "time ");
	ASSERT_EQ(time.compare(0, 5, "time "), 0) << time;
	// The ending's nine ticks follow the film of the walk home.
	const long walkHomeEnds = std::stol(time.substr(5)) - 9 * 50;
	EXPECT_GT(loudness(wav, walkHomeEnds - 55 * kFilmFrameMs, walkHomeEnds - kFilmFrameMs), 1000)
		<< "the film of the walk home is silent";

	// The talk asked for by the click.
	const Look talk{ shot(game(534)), "adventure-talk" };
	EXPECT_EQ(talk.at(23, 192), 0xA3C8EB) << "the hero's portrait is not shown" << talk.where();

	// The apple among the leaves, seen once the hero looked, gone once taken.
	const Look before{ shot(game(708)), "adventure-apple-hidden" };
	EXPECT_EQ(before.at(10, 10), kOrchardSky) << before.where();
	EXPECT_NE(before.at(476, 246), kAppleRed) << before.where();
	const Look seen{ shot(game(710)), "adventure-apple-seen" };
	EXPECT_EQ(seen.at(476, 246), kAppleRed) << "looking found no apple" << seen.where();
	const Look taken{ shot(game(719)), "adventure-apple-taken" };
	EXPECT_NE(taken.at(476, 246), kAppleRed) << "the apple is still in the tree" << taken.where();

	// Stung once on the way (damage 2), the stone-bow in hand, three of its
	// four stones left after the throw: the status display shows all of it.
	const Look stung{ shot(game(795)), "adventure-stung" };
	EXPECT_TRUE(showsLifeBarLevel(stung, 2)) << stung.where();
	EXPECT_EQ(mismatches(stung, commonImage("weapons.png"), 40 * 13, 0, 40, 10, 173, 32), 0) << stung.where();
	EXPECT_EQ(mismatches(stung, commonImage("ammo.png"), 10 * 3, 0, 10, 4, 184, 42), 0) << stung.where();

	// Eaten, the apple leaves the bag and the life bar is full again. The
	// nest lies split on the path by then, the wasps flown.
	const Look hurt{ shot(game(841)), "adventure-before-the-apple" };
	EXPECT_TRUE(showsLifeBarLevel(hurt, 2)) << hurt.where();
	EXPECT_EQ(hurt.at(190, 442), kNestGrey) << "the nest is not on the path" << hurt.where();
	const Look healed{ shot(game(843)), "adventure-healed" };
	EXPECT_TRUE(showsLifeBarLevel(healed, 0)) << "the apple did not heal" << healed.where();

	// Home at last; Enter ends the game there.
	const Look home{ shot(ending(902)), "adventure-home" };
	EXPECT_EQ(home.at(350, 280), kLitWindow) << home.where();
	EXPECT_NE(summary.find("End of game\n"), std::string::npos) << summary;
	EXPECT_EQ(summaryLine(summary, "tick "), "tick " + std::to_string(ending(905)));
	EXPECT_EQ(summaryLine(summary, "scene "), "scene 'END.SCN' number 5");
	// Global 241 = 2: the walk home has been played; 40 = 2: the nest is
	// down; 30 = 1: the owl's friendly talk; 3 = 3: stones left.
	EXPECT_EQ(summaryLine(summary, "vars"), "vars 2=1 3=3 20=1 21=1 22=4 30=1 40=2 241=2");
	EXPECT_EQ(summaryLine(summary, "bag "), "bag 1 action 3 object 0");
}

// The other input for each action the whole adventure used: the stone-bow
// taken by a click, the apple seen by a click and taken by Enter, eaten by a
// click. Then back to the owl's lawn and into the orchard again, where the
// nest still lies on the path and the wasps are gone for good.
TEST_F(Playthrough, EveryActionWorksByTheOtherInputTooAndTheNestStaysDown) {
	const std::string input = std::string(kToTheOpenChest) +
		// The take icon clicked, a click at the chest.
		"at 262 tap return\n"
		"at 264 click 305 133\n"
		"at 266 tap return\n"
		"at 268 click 320 240\n"
		// Out, and west past the owl without a word, under the apple tree.
		"at 270 press down\n"
		"at 330 release down\n"
		"at 332 press left\n"
		"at 640 release left\n"
		// The look icon clicked, a click: the apple shows. Right in the bag
		// chooses take, and Enter takes it.
		"at 642 tap return\n"
		"at 644 click 260 133\n"
		"at 646 tap return\n"
		"at 649 click 320 240\n"
		"at 651 tap return\n"
		"at 653 tap right\n"
		"at 655 tap return\n"
		"at 658 tap lalt\n"
		// West under the nest, the life bar shown, a stone thrown.
		"at 660 press left\n"
		"at 662 tap space\n"
		"at 733 release left\n"
		"at 735 tap lctrl\n"
		// The apple's slot clicked, a click: eaten.
		"at 775 tap return\n"
		"at 777 click 428 123\n"
		"at 779 tap return\n"
		"at 782 click 320 240\n"
		// East off the orchard onto the owl's lawn (frame 894), and back.
		"at 785 press right\n"
		"at 900 release right\n"
		"at 902 press left\n"
		"at 915 release left\n";
	const std::string summary = play(input, 920, { 650, 659, 774, 783, 899, 920 });

	const Look seen{ shot(650), "other-apple-seen" };
	EXPECT_EQ(seen.at(476, 246), kAppleRed) << "the click found no apple" << seen.where();
	const Look taken{ shot(659), "other-apple-taken" };
	EXPECT_NE(taken.at(476, 246), kAppleRed) << "Enter did not take the apple" << taken.where();
	// The stone-bow the click took, one stone thrown.
	const Look stung{ shot(774), "other-stung" };
	EXPECT_FALSE(showsLifeBarLevel(stung, 0)) << "the wasps did not sting" << stung.where();
	EXPECT_EQ(mismatches(stung, commonImage("weapons.png"), 40 * 13, 0, 40, 10, 173, 32), 0) << stung.where();
	EXPECT_EQ(mismatches(stung, commonImage("ammo.png"), 10 * 3, 0, 10, 4, 184, 42), 0) << stung.where();
	const Look healed{ shot(783), "other-healed" };
	EXPECT_TRUE(showsLifeBarLevel(healed, 0)) << "the click did not eat the apple" << healed.where();
	const Look owlsLawn{ shot(899), "other-owls-lawn" };
	EXPECT_EQ(owlsLawn.at(10, 10), kDuskSky) << owlsLawn.where();
	const Look again{ shot(920), "other-orchard-again" };
	EXPECT_EQ(again.at(190, 442), kNestGrey) << "the nest is not on the path" << again.where();

	EXPECT_EQ(summaryLine(summary, "scene "), "scene '_04.SCN' number 4");
	// The stone-bow in hand with three stones; the nest down, the apple eaten.
	EXPECT_EQ(summaryLine(summary, "vars"), "vars 2=1 3=3 20=1 21=1 22=4 40=2");
	EXPECT_EQ(summaryLine(summary, "bag "), "bag 1 action 3 object 0");
	const std::string wasps = objectState(summary, "WASPS");
	EXPECT_EQ(wasps.substr(0, 8), "state 0 ") << wasps;
	EXPECT_EQ(wasps.substr(wasps.size() - 7), " mode 0") << wasps;
	EXPECT_EQ(objectState(summary, "NEST"), "state 1 x 187 y 434 mode 1");
}

// Straight to the orchard without the stone-bow and into the wasps: every
// fifteen ticks under them a sting, until the damage reaches 10. The game
// is lost: its banner shows, the hero no longer walks and the bag does not
// open; Enter starts a new game in the garden.
TEST_F(Playthrough, TheWaspsWinTheGameIsLostAndEnterStartsItAgain) {
	const std::string input =
		"at 2 press left\n"   // through the garden's gate and the owl's lawn, into the orchard
		"at 279 release left\n"
		"at 400 press right\n" // lost: he does not walk
		"at 410 release right\n"
		"at 412 tap return\n"  // nor does the bag open
		"at 415 tap lalt\n";   // Enter: a new game
	const std::string summary = play(input, 420, { 300, 400, 411, 414, 417 }, false, "--debug=game");
	// The garden's tune (the owl's lawn shares it), the orchard's, the lost
	// game's, and the garden's again for the new game.
	EXPECT_EQ(tracksPlayed(summary), std::vector<std::string>({ "03.ogg", "06.ogg", "11.ogg", "03.ogg" }));

	const Look stung{ shot(300), "lost-stung" };
	EXPECT_EQ(stung.at(10, 10), kOrchardSky) << stung.where();
	const Look lost{ shot(400), "lost-banner" };
	EXPECT_EQ(mismatches(lost, commonImage("game-over.png"), 0, 0, 454, 80, 93, 151), 0)
		<< "no game-over banner" << lost.where();
	EXPECT_EQ(lost.at(206, 440), kShirt) << lost.where();
	const Look still{ shot(411), "lost-still" };
	EXPECT_EQ(still.at(206, 440), kShirt) << "the hero walked" << still.where();
	const Look noBag{ shot(414), "lost-no-bag" };
	EXPECT_EQ(mismatches(noBag, commonImage("game-over.png"), 0, 0, 454, 80, 93, 151), 0)
		<< "the bag opened" << noBag.where();

	const Look again{ shot(417), "lost-again" };
	EXPECT_EQ(again.at(10, 10), kGardenSky) << again.where();
	EXPECT_EQ(again.at(70, 440), kShirt) << "the hero is not at the start" << again.where();
	EXPECT_EQ(summaryLine(summary, "scene "), "scene '_01.SCN' number 1");
	EXPECT_EQ(summaryLine(summary, "game over "), "game over 0");
	EXPECT_EQ(summaryLine(summary, "vars"), "vars");
	EXPECT_EQ(summaryLine(summary, "bag "), "bag 0 action 0 object -1");
	EXPECT_EQ(objectState(summary, "HERO"), "state 1 x 60 y 420 mode 1");
}

} // namespace
