// The sample game played as an adventure, from the first frame to its end:
// the key, chosen in the bag, opens the chest, whose stone-bow the bag's
// take action picks up; the owl talks when the bag's talk action and a
// click ask it to; in the orchard beyond the owl's lawn the bag's look and
// take actions find an apple, the wasps sting (the hero flashes red and his
// life bar comes up), the apple heals, a stone knocks the nest down and the
// way home leads to the ending. And the game lost to the wasps, and started
// again; and what the game says to a newcomer on the way.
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
// The hero stung: his standing frame, red.
const uint32 kFlashRed = 0xDC323C;
const uint32 kMoonText = 0xFFF0A0;

// A common image of the sources, or one the pictures' generator drew.
RgbImage commonImage(const std::string &name) {
	RgbImage image;
	return readPng(kCommon + name, &image) ? image : generatedImage("common/" + name);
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
	// The key on the way right; the bag chooses it (Right past the three
	// actions); Up on the doorstep: the room from frame 163.
	"at 2 press right\n"
	"at 107 release right\n"
	"at 109 tap return\n"
	"at 111 tap right\n"
	"at 113 tap right\n"
	"at 115 tap right\n"
	"at 117 tap return\n"
	"at 119 press up\n"
	"at 164 release up\n"
	// Off the step and left until the chosen key opens the chest, at 270.
	"at 164 press down\n"
	"at 187 release down\n"
	"at 187 press left\n"
	"at 274 release left\n";
const char *const kTheStoneBow =
	// The bag: Left twice from the key chooses the take action; Enter at
	// the chest takes the stone-bow and its four stones.
	"at 276 tap return\n"
	"at 278 tap left\n"
	"at 280 tap left\n"
	"at 282 tap return\n"
	"at 284 tap lalt\n";
const char *const kToTheOwl =
	// Down and out of the room, then left: through the garden's gate, onto
	// the owl's lawn, and up to the owl, at x 332.
	"at 286 press down\n"
	"at 346 release down\n"
	"at 348 press left\n"
	"at 534 release left\n"
	// The bag's talk icon clicked, the bag closed, a click by the owl: the
	// talk, cut short line by line, to the friendly answer; the owl flies off.
	"at 536 tap return\n"
	"at 538 click 350 133\n"
	"at 540 tap return\n"
	"at 543 click 320 240\n"
	"at 549 tap lalt\n"
	"at 553 tap lalt\n"
	"at 557 tap lalt\n"
	"at 561 tap lalt\n"
	"at 565 tap lalt\n"
	"at 569 tap lalt\n";
const char *const kThroughTheOrchard =
	// West off the owl's lawn into the orchard, under the apple tree at x 472.
	"at 592 press left\n"
	"at 708 release left\n"
	// The bag's look icon clicked; Enter under the tree shows the apple.
	"at 710 tap return\n"
	"at 712 click 260 133\n"
	"at 714 tap return\n"
	"at 717 tap lalt\n"
	// Right in the bag chooses take; a click under the tree takes the apple.
	"at 719 tap return\n"
	"at 721 tap right\n"
	"at 723 tap return\n"
	"at 726 click 320 240\n"
	// On west to x 184, below the nest, where the swarm comes back over
	// him and stings (frame 815); reeling, he throws a stone from the
	// stone-bow (Space), which knocks the nest down.
	"at 728 press left\n"
	"at 801 release left\n"
	"at 820 tap lctrl\n"
	// The status display shown (Space, the keyboard's).
	"at 831 tap space\n"
	// The apple's slot clicked in the bag, Enter: it heals the stings.
	"at 834 tap return\n"
	"at 836 click 428 123\n"
	"at 838 tap return\n"
	"at 841 tap lalt\n"
	// With the wasps gone, the way home at the west end: the ending.
	"at 843 press left\n";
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
	// the film of the walk home follows the cleared screen of tick 955.
	const int intro = 2, walkHome = 956;
	const std::string summary = play(input, 2000,
		{ intro, intro + 45, intro + 59, game(546), game(716), game(718), game(727), game(817), game(818), game(833),
			game(840), game(843), walkHome + 10, walkHome + 50, ending(902) },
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
	const Look talk{ shot(game(546)), "adventure-talk" };
	EXPECT_EQ(talk.at(23, 192), 0xA3C8EB) << "the hero's portrait is not shown" << talk.where();

	// The apple among the leaves, seen once the hero looked, gone once taken.
	const Look before{ shot(game(716)), "adventure-apple-hidden" };
	EXPECT_EQ(before.at(10, 10), kOrchardSky) << before.where();
	EXPECT_NE(before.at(476, 246), kAppleRed) << before.where();
	const Look seen{ shot(game(718)), "adventure-apple-seen" };
	EXPECT_EQ(seen.at(476, 246), kAppleRed) << "looking found no apple" << seen.where();
	// Something was found: no answer over the hero's head, centred 58
	// pixels left of him.
	EXPECT_NE(mismatches(seen, generatedImage("animations/nothing-here.png"), 0, 0, 156, 26, 472 - 58, 350), 0) << seen.where();
	const Look taken{ shot(game(727)), "adventure-apple-taken" };
	EXPECT_NE(taken.at(476, 246), kAppleRed) << "the apple is still in the tree" << taken.where();

	// Stung under the nest (damage 2): the hero reels, his frame red every
	// other tick, and his life bar comes up at once, without Space.
	const Look stung{ shot(game(817)), "adventure-stung" };
	EXPECT_EQ(stung.at(212, 420), kShirt) << stung.where();
	EXPECT_TRUE(showsLifeBarLevel(stung, 2)) << "the life bar did not come up" << stung.where();
	const Look flash{ shot(game(818)), "adventure-stung-flash" };
	EXPECT_EQ(flash.at(212, 420), kFlashRed) << "the hero does not flash" << flash.where();
	EXPECT_TRUE(showsLifeBarLevel(flash, 2)) << flash.where();
	// Space shows the whole status display: the stone-bow in hand, three of
	// its four stones left after the throw.
	const Look status{ shot(game(833)), "adventure-status" };
	EXPECT_EQ(mismatches(status, commonImage("stone-bow.png"), 0, 0, 40, 10, 173, 32), 0) << status.where();
	EXPECT_EQ(mismatches(status, commonImage("ammo.png"), 40 * 3, 0, 40, 8, 184, 42), 0) << status.where();

	// Eaten, the apple leaves the bag and the life bar is full again. The
	// nest is falling by then, the wasps flying off.
	const Look hurt{ shot(game(840)), "adventure-before-the-apple" };
	EXPECT_TRUE(showsLifeBarLevel(hurt, 4)) << hurt.where();
	const Look healed{ shot(game(843)), "adventure-healed" };
	EXPECT_TRUE(showsLifeBarLevel(healed, 0)) << "the apple did not heal" << healed.where();

	// Home at last; Enter ends the game there.
	const Look home{ shot(ending(902)), "adventure-home" };
	EXPECT_EQ(home.at(350, 280), kLitWindow) << home.where();
	// "THE END" over the roof, right of the moon.
	int words = 0;
	for (int y = 40; y < 96; ++y) {
		for (int x = 130; x < 640; ++x) {
			words += home.at(x, y) == kMoonText;
		}
	}
	EXPECT_GT(words, 1000) << "the ending does not say so" << home.where();
	EXPECT_NE(summary.find("End of game\n"), std::string::npos) << summary;
	EXPECT_EQ(summaryLine(summary, "tick "), "tick " + std::to_string(ending(905)));
	EXPECT_EQ(summaryLine(summary, "scene "), "scene 'END.SCN' number 5");
	// Global 241 = 2: the walk home has been played; 40 = 2: the nest is
	// down; 30 = 1: the owl's friendly talk; 3 = 3: stones left; 60 = 1: the
	// garden's hint has gone.
	EXPECT_EQ(summaryLine(summary, "vars"), "vars 2=1 3=3 20=1 21=1 22=4 30=1 40=2 60=1 241=2");
	EXPECT_EQ(summaryLine(summary, "bag "), "bag 1 action 3 object 0");
}

// After kToTheOpenChest: the take icon clicked, a click at the chest; out,
// and west past the owl without a word, under the apple tree; the look icon
// clicked, a click: the apple shows; Right in the bag chooses take, and
// Enter takes it.
const char *const kToTheAppleByTheOtherInput =
	"at 276 tap return\n"
	"at 278 click 305 133\n"
	"at 280 tap return\n"
	"at 282 click 320 240\n"
	"at 284 press down\n"
	"at 344 release down\n"
	"at 346 press left\n"
	"at 647 release left\n"
	"at 649 tap return\n"
	"at 651 click 260 133\n"
	"at 653 tap return\n"
	"at 656 click 320 240\n"
	"at 658 tap return\n"
	"at 660 tap right\n"
	"at 662 tap return\n"
	"at 665 tap lalt\n";

// The other input for each action the whole adventure used: the stone-bow
// taken by a click, the apple seen by a click and taken by Enter, eaten by a
// click. Stung, the life bar comes up by itself and goes once the apple has
// healed him. Then back to the owl's lawn and into the orchard again, where
// the nest still lies on the path and the wasps are gone for good.
TEST_F(Playthrough, EveryActionWorksByTheOtherInputTooAndTheNestStaysDown) {
	const std::string input = std::string(kToTheOpenChest) + kToTheAppleByTheOtherInput +
		// West under the nest, to x 188, stung there (frame 755), a stone thrown.
		"at 667 press left\n"
		"at 739 release left\n"
		"at 762 tap lctrl\n"
		// The apple's slot clicked, a click: eaten.
		"at 800 tap return\n"
		"at 802 click 428 123\n"
		"at 804 tap return\n"
		"at 807 click 320 240\n"
		// East off the orchard onto the owl's lawn (frame 911), and back.
		"at 810 press right\n"
		"at 920 release right\n"
		"at 922 press left\n"
		"at 935 release left\n";
	const std::string summary = play(input, 940, { 657, 666, 740, 760, 806, 808, 915, 940 });

	const Look seen{ shot(657), "other-apple-seen" };
	EXPECT_EQ(seen.at(476, 246), kAppleRed) << "the click found no apple" << seen.where();
	const Look taken{ shot(666), "other-apple-taken" };
	EXPECT_NE(taken.at(476, 246), kAppleRed) << "Enter did not take the apple" << taken.where();
	// The life bar, shown by no key: not before the sting, at damage 2
	// after it, and gone again once healed.
	const Look before{ shot(740), "other-before-the-sting" };
	EXPECT_FALSE(showsLifeBarLevel(before, 0)) << before.where();
	const Look stung{ shot(760), "other-stung" };
	EXPECT_TRUE(showsLifeBarLevel(stung, 2)) << "the life bar did not come up" << stung.where();
	const Look hurt{ shot(806), "other-hurt" };
	EXPECT_TRUE(showsLifeBarLevel(hurt, 4)) << hurt.where();
	const Look healed{ shot(808), "other-healed" };
	for (int level = 0; level <= 10; ++level) {
		EXPECT_FALSE(showsLifeBarLevel(healed, level)) << "healed, the life bar stayed" << healed.where();
	}
	EXPECT_EQ(healed.at(395, 25), before.at(395, 25)) << healed.where();
	const Look owlsLawn{ shot(915), "other-owls-lawn" };
	EXPECT_EQ(owlsLawn.at(10, 10), kDuskSky) << owlsLawn.where();
	const Look again{ shot(940), "other-orchard-again" };
	EXPECT_EQ(again.at(190, 442), kNestGrey) << "the nest is not on the path" << again.where();

	EXPECT_EQ(summaryLine(summary, "scene "), "scene '_04.SCN' number 4");
	// The stone-bow in hand with three stones; the nest down, the apple eaten.
	EXPECT_EQ(summaryLine(summary, "vars"), "vars 2=1 3=3 20=1 21=1 22=4 40=2 60=1");
	EXPECT_EQ(summaryLine(summary, "bag "), "bag 1 action 3 object 0");
	const std::string wasps = objectState(summary, "WASPS");
	EXPECT_EQ(wasps.substr(0, 8), "state 0 ") << wasps;
	EXPECT_EQ(wasps.substr(wasps.size() - 7), " mode 0") << wasps;
	EXPECT_EQ(objectState(summary, "NEST"), "state 1 x 187 y 434 mode 1");
}

// A stone thrown while the apple's crunch still plays is heard all the
// same: the run that throws it sounds the same as the one that does not
// until the tick of the throw, and differs from then on.
TEST_F(Playthrough, AStoneThrownAsTheAppleCrunchesIsHeard) {
	const std::string toTheApple = std::string(kToTheOpenChest) + kToTheAppleByTheOtherInput +
		// The apple's slot clicked, a click: he eats it in frame 675, far
		// from the wasps.
		"at 667 tap return\n"
		"at 669 click 428 123\n"
		"at 671 tap return\n"
		"at 674 click 320 240\n";
	auto played = [&](const std::string &input, const std::string &name) {
		const std::string summary = play(input, 690, {}, false, "--audio=" + dir + "/" + name);
		std::ifstream in(dir + "/" + name, std::ios::binary);
		return std::make_pair(summary, std::vector<uint8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
	};
	const auto eaten = played(toTheApple, "eaten.wav");
	// Space in frame 676, while the crunch goes on.
	const auto thrown = played(toTheApple + "at 675 tap lctrl\n", "thrown.wav");
	EXPECT_EQ(summaryLine(eaten.first, "vars"), "vars 2=1 3=4 20=1 21=1 22=4 60=1");
	EXPECT_EQ(summaryLine(thrown.first, "vars"), "vars 2=1 3=3 20=1 21=1 22=4 60=1") << "no stone was thrown";
	const std::vector<uint8> &a = eaten.second, &b = thrown.second;
	ASSERT_EQ(a.size(), b.size());
	const long tick676 = 44 + 4 * (675L * 22050 / 20), tick677 = 44 + 4 * (676L * 22050 / 20);
	EXPECT_GT(loudness(a, 675 * 50, 676 * 50), 100) << "the crunch is not playing";
	long first = 0;
	while (first < (long)a.size() && a[first] == b[first]) {
		++first;
	}
	EXPECT_GE(first, tick676) << "the two runs differ before the throw";
	EXPECT_LT(first, tick677) << "the throw was not heard";
}

// Straight to the orchard without the stone-bow and into the wasps: every
// fifteen ticks under them a sting, until the damage reaches 10. The game
// is lost: its banner shows, and says to press Enter; the hero no longer
// walks and the bag does not open; Enter starts a new game in the garden.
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
	EXPECT_EQ(lost.at(240, 420), kShirt) << lost.where();
	const Look still{ shot(411), "lost-still" };
	EXPECT_EQ(still.at(240, 420), kShirt) << "the hero walked" << still.where();
	const Look noBag{ shot(414), "lost-no-bag" };
	EXPECT_EQ(mismatches(noBag, commonImage("game-over.png"), 0, 0, 454, 80, 93, 151), 0)
		<< "the bag opened" << noBag.where();

	const Look again{ shot(417), "lost-again" };
	EXPECT_EQ(again.at(10, 10), kGardenSky) << again.where();
	EXPECT_EQ(again.at(80, 420), kShirt) << "the hero is not at the start" << again.where();
	EXPECT_EQ(summaryLine(summary, "scene "), "scene '_01.SCN' number 1");
	EXPECT_EQ(summaryLine(summary, "game over "), "game over 0");
	EXPECT_EQ(summaryLine(summary, "vars"), "vars");
	EXPECT_EQ(summaryLine(summary, "bag "), "bag 0 action 0 object -1");
	EXPECT_EQ(objectState(summary, "HERO"), "state 1 x 60 y 380 mode 1");
}

} // namespace
