// The notices of saves and loads, as the headless runner's screenshots show
// them: the game's own font on a darkened band at the foot of the screen,
// for about two seconds; every other pixel is the frame without it.
#include <cstdlib>
#include "pause_rig.h"
#include "engine/game.h"
#include "screens/dialogue_local.h"

namespace {

const int kNoticeTop = 480 - 8 - 32;

// Where the text's set pixels lie: drawn with the engine's own glyphs, as a
// picture of the text alone.
struct TextMask {
	int x = 0, w = 0;
	std::vector<uint8> pixels;
};

TextMask textMask(const std::string &text, int centreX, int width) {
	TextMask m;
	m.w = dialogueTextWidth(text.c_str());
	m.x = centreX + (width - m.w) / 2;
	m.pixels.assign((size_t)m.w * 32, 0);
	drawDialogueText(m.pixels.data(), m.w, 32, 0, 0, text.c_str(), 1);
	return m;
}

// The text is there in one colour, pale as a talk's chosen line, and the
// band around its glyphs holds no pixel of that colour.
::testing::AssertionResult showsText(const RgbImage &image, const std::string &text, int centreX, int width, int top,
	uint32 *colour = nullptr) {
	const TextMask m = textMask(text, centreX, width);
	uint32 ink = kNoPixel;
	for (int y = 0; y < 32; ++y) {
		for (int x = 0; x < m.w; ++x) {
			// Stored bottom-up, as the engine's pictures are.
			const bool set = m.pixels[(size_t)(31 - y) * m.w + x] != 0;
			const uint32 p = image.pixel(m.x + x, top + y);
			if (set && ink == kNoPixel) {
				ink = p;
			}
			if (set != (p == ink) && ink != kNoPixel) {
				return ::testing::AssertionFailure() << "'" << text << "' is not shown at (" << m.x << ", " << top << ")"
					<< " (see " << saveFailureImage(image, "notice") << ")";
			}
		}
	}
	if (colour) {
		*colour = ink;
	}
	return ::testing::AssertionSuccess();
}

::testing::AssertionResult showsNotice(const RgbImage &image, const std::string &text) {
	uint32 ink = 0;
	::testing::AssertionResult shown = showsText(image, text, 0, 640, kNoticeTop, &ink);
	if (shown && ((ink >> 16) < 0xC0 || ((ink >> 8) & 0xFF) < 0xC0)) {
		return ::testing::AssertionFailure() << "the notice's colour is " << std::hex << ink << ", not pale";
	}
	return shown;
}

// Equal but for the notice's band.
bool sameOutsideTheNotice(const RgbImage &a, const RgbImage &b) {
	if (a.w != b.w || a.h != b.h) {
		return false;
	}
	for (int y = 0; y < a.h; ++y) {
		for (int x = 0; x < a.w; ++x) {
			if ((y < kNoticeTop || y >= kNoticeTop + 32) && a.pixel(x, y) != b.pixel(x, y)) {
				return false;
			}
		}
	}
	return true;
}

TEST_F(PauseRig, ASaveShowsItsNoticeForTwoSecondsAndLeavesEveryOtherPixelAlone) {
	const std::string walk = "at 1 press right\nat 60 release right\n";
	const std::vector<int> shots = { 9, 11, 49, 51, 52 };
	const RunnerRun plain = play(walk, 60, shots, "plain");
	const RunnerRun saved = play(walk + "at 10 tap backspace\n", 60, shots, "saved");
	ASSERT_EQ(saved.status, 0) << saved.err;
	std::string report;
	EXPECT_TRUE(compareImages(shot("plain", 9), shot("saved", 9), "notice-before", &report)) << report;
	EXPECT_TRUE(showsNotice(shot("saved", 11), "Saved in slot 1"));
	EXPECT_TRUE(showsNotice(shot("saved", 49), "Saved in slot 1"));
	EXPECT_TRUE(sameOutsideTheNotice(shot("plain", 11), shot("saved", 11)));
	EXPECT_FALSE(showsNotice(shot("plain", 11), "Saved in slot 1"));
	// Forty ticks of 50 ms after the save's tick, it is gone.
	EXPECT_TRUE(compareImages(shot("plain", 51), shot("saved", 51), "notice-gone", &report)) << report;
	EXPECT_TRUE(compareImages(shot("plain", 52), shot("saved", 52), "notice-gone-after", &report)) << report;
	EXPECT_EQ(withoutClock(saved.summary), withoutClock(plain.summary));
}

TEST_F(PauseRig, EachOutcomeOfASaveOrALoadHasItsNotice) {
	ASSERT_EQ(play("at 5 tap backspace\n", 8, {}, "first").status, 0);
	struct Case {
		const char *notice;
		std::string input;
		int shot;
		std::vector<std::string> options;
		// Written over slot 1 before the run.
		const char *slot;
	} cases[] = {
		{ "Loaded slot 1", "at 10 tap tab\n", 13, {}, nullptr },
		{ "Slot 2 is empty", "at 8 tap escape\nat 9 tap right\nat 10 tap lalt\nat 11 tap tab\n", 13, {}, nullptr },
		{ "Slot 1 cannot be loaded", "at 10 tap tab\n", 12, {}, "not a slot, forty bytes of it or so......" },
		{ "Could not save in slot 1", "at 10 tap backspace\n", 12, { "--savepath=/nonexistent/qx-saves" }, nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.notice);
		if (c.slot) {
			work.write("saves/corvane.001", std::string(c.slot));
		}
		const RunnerRun r = play(c.input, 20, { c.shot }, c.notice, c.options);
		ASSERT_EQ(r.status, 0) << r.err;
		EXPECT_TRUE(showsNotice(shot(c.notice, c.shot), c.notice));
	}
}

} // namespace
