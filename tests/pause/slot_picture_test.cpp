// The slot's picture file: what a save writes beside its slot, what the
// panel shows of it after the program has started again, and every way a
// damaged file is refused.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include "pause_rig.h"
#include "saves/slotpicture.h"
#include "screens/dialogue_local.h"

namespace {

// Checks a slot's picture from its encoded bytes up to the panel that shows it. A sample picture
// is encoded and decoded in memory, then spoiled in one way at a time, some of them with a fresh
// checksum so that something else must find the fault. The fixture goes on to files in the rig's
// save directory, first through the read and write calls and then through whole runs of the
// program. The runs of one test share that directory, so a later run meets what the earlier ones
// and the test itself left there.
std::vector<uint8> encoded(const SlotPicture &p) {
	std::vector<uint8> bytes(SlotPicture::kMaxFileSize);
	bytes.resize(p.encode(bytes.data()));
	return bytes;
}

SlotPicture samplePicture() {
	SlotPicture p;
	memset(&p, 0, sizeof(p));
	p.savedAt = 1700000000;
	strcpy(p.sceneName, "_01.SCN");
	for (int i = 0; i < SlotPicture::kPaletteSize; ++i) {
		p.palette[i] = (uint8)(i * 7);
	}
	for (int i = 0; i < SlotPicture::kWidth * SlotPicture::kHeight; ++i) {
		p.pixels[i] = (uint8)(i * 13 + i / 160);
	}
	return p;
}

// The checksum's own rule, for damages that must get past it.
void reseal(std::vector<uint8> &bytes) {
	// This is 32-bit FNV-1a over everything but the last four bytes, which then take the result in
	// little-endian order. At least four bytes must be there, as the checksum's place is counted
	// back from the end.
	uint32 h = 2166136261u;
	for (size_t i = 0; i + 4 < bytes.size(); ++i) {
		h = (h ^ bytes[i]) * 16777619u;
	}
	WRITE_LE_UINT32(&bytes[bytes.size() - 4], h);
}

TEST(SlotPictureFile, ItsBytesComeBackWhole) {
	const SlotPicture p = samplePicture();
	const std::vector<uint8> bytes = encoded(p);
	// The header's 20 bytes, the 7 of "_01.SCN" without its ending zero, 1024 of palette, 19200
	// pixels and 4 of checksum make 20255.
	EXPECT_EQ(bytes.size(), 20u + 7 + 1024 + 160 * 120 + 4);
	EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "QXSP");
	SlotPicture back;
	ASSERT_TRUE(back.decode(bytes.data(), (uint32)bytes.size()));
	EXPECT_EQ(back.savedAt, 1700000000);
	EXPECT_STREQ(back.sceneName, "_01.SCN");
	EXPECT_EQ(memcmp(back.palette, p.palette, sizeof(p.palette)), 0);
	EXPECT_EQ(memcmp(back.pixels, p.pixels, sizeof(p.pixels)), 0);
	// A time past 2038 and one before 1970 keep their 64 bits.
	for (int64_t t : { (int64_t)4102444800LL, (int64_t)-86400 }) {
		SlotPicture q = p;
		q.savedAt = t;
		const std::vector<uint8> b = encoded(q);
		ASSERT_TRUE(back.decode(b.data(), (uint32)b.size()));
		EXPECT_EQ(back.savedAt, t);
	}
}

TEST(SlotPictureFile, ADamagedFileIsRefused) {
	const std::vector<uint8> good = encoded(samplePicture());
	// The name follows the header directly, so the pixels start at 1051 only for a name of seven
	// bytes, as the sample has.
	const size_t name = 20, pixels = 20 + 7 + 1024;
	struct Damage {
		const char *what;
		// A damage that ends in reseal() carries a matching checksum, so its refusal has to come
		// from another check. The flipped bits at the end of the table keep the old checksum and
		// must be caught by it.
		std::function<void(std::vector<uint8> &)> apply;
	} damages[] = {
		{ "empty", [](std::vector<uint8> &b) { b.clear(); } },
		{ "cut inside the header", [](std::vector<uint8> &b) { b.resize(12); } },
		{ "cut inside the pixels", [&](std::vector<uint8> &b) { b.resize(pixels + 100); } },
		{ "one byte short", [](std::vector<uint8> &b) { b.pop_back(); } },
		{ "one byte more", [](std::vector<uint8> &b) { b.push_back(0); } },
		{ "another signature", [](std::vector<uint8> &b) { b[0] = 'P'; reseal(b); } },
		{ "another version", [](std::vector<uint8> &b) { b[4] = 2; reseal(b); } },
		{ "another width", [](std::vector<uint8> &b) { b[6] = 159; reseal(b); } },
		{ "another height", [](std::vector<uint8> &b) { b[8] = 240; reseal(b); } },
		{ "a name of no bytes", [](std::vector<uint8> &b) { b[18] = 0; reseal(b); } },
		{ "a name longer than its buffer", [](std::vector<uint8> &b) { b[18] = 128; reseal(b); } },
		{ "a name count past the file", [](std::vector<uint8> &b) { b[18] = 0xFF; b[19] = 0xFF; reseal(b); } },
		{ "a zero inside the name", [&](std::vector<uint8> &b) { b[name + 2] = 0; reseal(b); } },
		{ "one pixel changed", [&](std::vector<uint8> &b) { b[pixels + 5000] ^= 1; } },
		{ "one palette byte changed", [&](std::vector<uint8> &b) { b[name + 7 + 3] ^= 0x80; } },
		{ "the time changed", [](std::vector<uint8> &b) { b[10] ^= 1; } },
		{ "the checksum changed", [](std::vector<uint8> &b) { b.back() ^= 0x10; } },
	};
	for (const Damage &d : damages) {
		SCOPED_TRACE(d.what);
		// Each damage starts from a new copy of the good bytes, so no refusal can be owed to the
		// damage before it.
		std::vector<uint8> bytes = good;
		d.apply(bytes);
		SlotPicture p;
		EXPECT_FALSE(p.decode(bytes.data(), (uint32)bytes.size()));
	}
}

class SlotPictureOnDisk : public PauseRig {
protected:
	std::string picturePath(int slot) {
		char name[32];
		// The slot number is padded to three digits: slot 3 gives "/corvane.003.pic".
		snprintf(name, sizeof(name), "/corvane.%03d.pic", slot);
		return saveDir + name;
	}
};

TEST_F(SlotPictureOnDisk, AMissingPictureIsNoFaultAndADamagedOneIsReported) {
	SlotPicture p;
	testing::internal::CaptureStderr();
	// A missing file has a result of its own and prints nothing, unlike the damaged one further
	// down.
	EXPECT_EQ(readSlotPicture(saveDir.c_str(), 3, &p), kSlotPictureMissing);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

	ASSERT_TRUE(writeSlotPicture(saveDir.c_str(), 3, samplePicture()));
	EXPECT_EQ(readText(picturePath(3)).size(), encoded(samplePicture()).size());
	EXPECT_EQ(readText(picturePath(3) + ".tmp"), "") << "the temporary file is left behind";
	ASSERT_EQ(readSlotPicture(saveDir.c_str(), 3, &p), kSlotPictureRead);
	EXPECT_STREQ(p.sceneName, "_01.SCN");

	std::string bytes = readText(picturePath(3));
	// Byte 100 lies in the palette, which fills 27 to 1050, so the length and the header still fit
	// and only the checksum tells.
	bytes[100] ^= 4;
	work.write("saves/corvane.003.pic", bytes);
	testing::internal::CaptureStderr();
	EXPECT_EQ(readSlotPicture(saveDir.c_str(), 3, &p), kSlotPictureRefused);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: Refusing damaged slot picture file '" + picturePath(3) + "'!\n");
}

TEST_F(SlotPictureOnDisk, APictureThatCannotBeWrittenLeavesNoneBehind) {
	ASSERT_TRUE(writeSlotPicture(saveDir.c_str(), 4, samplePicture()));
	testing::internal::CaptureStderr();
	EXPECT_FALSE(writeSlotPicture("/nonexistent/qx-saves", 4, samplePicture()));
	EXPECT_NE(testing::internal::GetCapturedStderr().find("Unable to save the slot picture"), std::string::npos);
	// An older picture would belong to another save; a failed write removes it.
	const std::string dir = saveDir + "/corvane.004.pic.tmp";
	// The picture written first is still in place here, so its absence after the failed write
	// shows that the failure removed it.
	ASSERT_EQ(mkdir(dir.c_str(), 0700), 0) << "a directory in the temporary file's place makes the write fail";
	testing::internal::CaptureStderr();
	EXPECT_FALSE(writeSlotPicture(saveDir.c_str(), 4, samplePicture()));
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(readText(picturePath(4)), "");
}

// The picture shown in the panel is the screen at the save, every fourth
// pixel of every fourth row, each shown as a square of two by two.
void expectPictureOfFrame(const RgbImage &panel, const RgbImage &frame) {
	int differing = 0;
	for (int y = 0; y < 120; ++y) {
		for (int x = 0; x < 160; ++x) {
			const uint32 expected = frame.pixel(4 * x, 4 * y);
			for (int k = 0; k < 4; ++k) {
				// k counts the square's four pixels, k % 2 across and k / 2 down. Picture pixel
				// (10, 5) is taken from the frame at (40, 20) and looked for at (20, 10), (21,
				// 10), (20, 11) and (21, 11) from the shown corner.
				differing += panel.pixel(kShownPictureX + 2 * x + k % 2, kShownPictureY + 2 * y + k / 2) != expected;
			}
		}
	}
	EXPECT_EQ(differing, 0) << "(see " << saveFailureImage(panel, "slot-picture-panel") << " and "
		<< saveFailureImage(frame, "slot-picture-frame") << ")";
}

bool blackPicture(const RgbImage &panel, int *lit) {
	*lit = 0;
	for (int y = 0; y < 240; ++y) {
		for (int x = 0; x < 320; ++x) {
			*lit += panel.pixel(kShownPictureX + x, kShownPictureY + y) != 0;
		}
	}
	// Fewer than 3840 lit pixels, a twentieth of the area, still count as black, which leaves room
	// for the words written across it.
	return *lit < 320 * 240 / 20;
}

const int kDateTop = kShownPictureY + 240 + 6;
// A line of text is 32 rows high, so 36 leaves four rows between the date and the scene.
const int kSceneTop = kDateTop + 36;

// The text in the shown colour at its place, drawn by the engine's glyphs.
bool textAt(const RgbImage &image, const std::string &text, int top) {
	const int w = dialogueTextWidth(text.c_str());
	std::vector<uint8> mask((size_t)w * 32, 0);
	drawDialogueText(mask.data(), w, 32, 0, 0, text.c_str(), 1);
	const int left = kShownPictureX + (320 - w) / 2;
	// The text's colour is not fixed in advance: the first pixel the glyphs cover supplies it, and
	// the rest are held against that.
	uint32 ink = kNoPixel;
	for (int y = 0; y < 32; ++y) {
		for (int x = 0; x < w; ++x) {
			// The glyphs are drawn into a bottom-up buffer, so the image's row 0 is the mask's row
			// 31.
			const bool set = mask[(size_t)(31 - y) * w + x] != 0;
			const uint32 p = image.pixel(left + x, top + y);
			if (set && ink == kNoPixel) {
				ink = p;
			}
			// Once the colour is known, a covered pixel must have it and an uncovered one must
			// not. A flat area of one colour therefore does not pass for text.
			if (ink != kNoPixel && set != (p == ink)) {
				return false;
			}
		}
	}
	// A text that covers no pixel at all counts as not found.
	return ink != kNoPixel;
}

TEST_F(SlotPictureOnDisk, ASavesPictureTimeAndSceneAreShownAfterTheProgramStartsAgain) {
	// The expected dates are in UTC; in another time zone the panel's text could differ. The
	// program's runs inherit this setting.
	setenv("TZ", "UTC", 1);
	const std::vector<std::string> at = { "--save-time=1700000000" };
	// Saved from the panel at tick 5: the picture is the frame shown before it.
	const RunnerRun saved = play("at 1 press right\nat 5 tap escape\nat 7 tap down\nat 9 tap lalt\nat 11 tap lalt\n", 14,
		{ 5, 10 }, "save", at);
	ASSERT_EQ(saved.status, 0) << saved.err;
	expectPictureOfFrame(shot("save", 10), shot("save", 5));

	// This run gets no --save-time, so the date it shows has to come from the file.
	const RunnerRun again = play("at 5 tap escape\n", 8, { 7 }, "again");
	ASSERT_EQ(again.status, 0) << again.err;
	const RgbImage panel = shot("again", 7);
	expectPictureOfFrame(panel, shot("save", 5));
	EXPECT_TRUE(textAt(panel, "2023-11-14 22:13", kDateTop)) << saveFailureImage(panel, "slot-picture-date");
	EXPECT_TRUE(textAt(panel, "_01.SCN", kSceneTop)) << saveFailureImage(panel, "slot-picture-scene");
	EXPECT_TRUE(textAt(panel, "Slot 1", kPanelY + 20));
	// The save's time runs on with the game: 14 minutes later.
	ASSERT_EQ(play("at 5 tap backspace\n", 8, {}, "later", { "--save-time=1700000840" }).status, 0);
	ASSERT_EQ(play("at 5 tap escape\n", 8, { 7 }, "later-shown").status, 0);
	EXPECT_TRUE(textAt(shot("later-shown", 7), "2023-11-14 22:27", kDateTop));
}

TEST_F(SlotPictureOnDisk, AnOlderSlotWithoutItsPictureShowsNoPictureAndStillLoads) {
	ASSERT_EQ(play("at 5 tap backspace\n", 8).status, 0);
	ASSERT_EQ(unlink(picturePath(1).c_str()), 0);
	const RunnerRun r = play("at 5 tap escape\nat 7 tap down\nat 8 tap down\nat 10 tap lalt\n", 14, { 7 }, "old");
	ASSERT_EQ(r.status, 0) << r.err;
	int lit = 0;
	const RgbImage panel = shot("old", 7);
	EXPECT_TRUE(blackPicture(panel, &lit)) << lit << " lit pixels (see " << saveFailureImage(panel, "no-picture") << ")";
	EXPECT_TRUE(textAt(panel, "no picture", kShownPictureY + (240 - 32) / 2)) << saveFailureImage(panel, "no-picture");
	EXPECT_NE(r.out.find("Loaded state from slot 1 scene '_01.SCN'"), std::string::npos) << r.out;
	// A missing picture must not even be warned about, so the error output is compared whole.
	EXPECT_EQ(r.err, "");
}

TEST_F(SlotPictureOnDisk, ADamagedPictureIsShownAsNoPictureAndTheSlotStillLoads) {
	ASSERT_EQ(play("at 5 tap backspace\n", 8).status, 0);
	std::string bytes = readText(picturePath(1));
	ASSERT_FALSE(bytes.empty());
	// Half of the file ends among the pixels, with the header, name and palette still whole.
	bytes.resize(bytes.size() / 2);
	work.write("saves/corvane.001.pic", bytes);
	const RunnerRun r = play("at 5 tap escape\nat 7 tap down\nat 8 tap down\nat 10 tap lalt\n", 14, { 7 }, "damaged");
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_TRUE(textAt(shot("damaged", 7), "no picture", kShownPictureY + (240 - 32) / 2));
	EXPECT_NE(r.err.find("WARNING: Refusing damaged slot picture file '" + picturePath(1) + "'!"), std::string::npos) << r.err;
	EXPECT_NE(r.out.find("Loaded state from slot 1 scene '_01.SCN'"), std::string::npos) << r.out;
}

TEST_F(SlotPictureOnDisk, AnEmptySlotShowsEmpty) {
	const RunnerRun r = play("at 5 tap escape\n", 8, { 7 }, "empty");
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_TRUE(textAt(shot("empty", 7), "empty", kShownPictureY + (240 - 32) / 2));
}

// The slot file keeps its layout byte for byte: a save writes the same
// slot whether or not its picture could be written beside it.
TEST_F(SlotPictureOnDisk, TheSlotFileIsTheSameWithOrWithoutItsPicture) {
	// Both runs get the same seed and keys, so that the picture is all that differs between their
	// saves.
	ASSERT_EQ(play("at 1 press right\nat 5 tap backspace\n", 8, {}, "a", { "--seed=7" }).status, 0);
	const std::string withPicture = readText(saveDir + "/corvane.001");
	// The first slot file has to go, or the last comparison could pass on it without the second
	// run having saved anything.
	ASSERT_EQ(unlink((saveDir + "/corvane.001").c_str()), 0);
	ASSERT_EQ(unlink(picturePath(1).c_str()), 0);
	// As in the write test above, a directory under the temporary file's name makes the picture
	// fail while the slot itself can still be written.
	ASSERT_EQ(mkdir((picturePath(1) + ".tmp").c_str(), 0700), 0);
	const RunnerRun r = play("at 1 press right\nat 5 tap backspace\n", 8, {}, "b", { "--seed=7" });
	EXPECT_NE(r.err.find("Unable to save the slot picture"), std::string::npos) << r.err;
	EXPECT_EQ(readText(saveDir + "/corvane.001"), withPicture);
}

} // namespace
