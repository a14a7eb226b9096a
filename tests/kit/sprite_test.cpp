/*
 * Pins down the byte layout of the sprite set, the packed image file and the icon. The helpers
 * build images with known pixels; the tests write them, walk the bytes by hand or expand them with
 * the engine's decoder, and then read them back through the kit. Checking the bytes separately
 * from the round trip matters, because a writer and a reader with the same mistake would still
 * agree with each other. Further tests cover damaged files and sets that go beyond the engine's
 * limits.
 */
#include <gtest/gtest.h>

#include "kit_fixtures.h"

namespace {

// The successor comes before the anchors in the parameters, and all three have the same type, so a
// swapped call would still compile. Different seeds keep frames apart, so that a mix-up shows in
// the pixels.
kit::Frame frame(int w, int h, int seed, int16_t next, int16_t xPos, int16_t yPos) {
	kit::Frame f;
	f.image = patternImage(w, h, seed);
	f.nextFrame = next;
	f.xPos = xPos;
	f.yPos = yPos;
	return f;
}

// Motions of 3 and 2 frames with distinct sizes, anchors and successors.
kit::SpriteSet twoMotions() {
	kit::SpriteSet set;
	set.motions.resize(2);
	set.motions[0].frames = { frame(3, 2, 1, 1, -4, 7), frame(4, 4, 2, 2, 5, -6), frame(1, 1, 3, 0, 0, 0) };
	// The last frame uses both ends of the signed 16-bit range as anchors, to show that neither is
	// clipped or changes sign on the way.
	set.motions[1].frames = { frame(6, 3, 4, 1, 100, 200), frame(2, 5, 5, 0, -32768, 32767) };
	return set;
}

TEST(Spr, FramesStoreTheirStreamBeforeNumWidthHeightAndAnchors) {
	const kit::SpriteSet set = twoMotions();
	const Bytes file = kit::writeSpr(set);
	EXPECT_EQ(slice(file, 0, 2), bytesOf("S5"));
	// pos walks the file as a reader would: a 16-bit frame count for each motion, then for each
	// frame a 16-bit stream length, the stream itself and five 16-bit fields, which make up the 10
	// bytes added at the end of the loop.
	size_t pos = 2;
	for (const kit::Motion &m : set.motions) {
		EXPECT_EQ(le16(file, pos), m.frames.size());
		pos += 2;
		for (const kit::Frame &f : m.frames) {
			const uint16_t len = le16(file, pos);
			const Bytes image = engineExpand(file, pos + 2, len);
			EXPECT_EQ(image.size(), 4u + f.image.w * f.image.h) << "a frame must expand to exactly w x h + 4 bytes";
			EXPECT_EQ(image, kit::encodeFrameImage(f.image));
			pos += 2 + len;
			// le16 returns an unsigned value, so the cast restores the sign; without it a stored
			// -4 would compare as 65532.
			EXPECT_EQ((int16_t)le16(file, pos), f.nextFrame);
			EXPECT_EQ((int16_t)le16(file, pos + 2), f.image.w);
			EXPECT_EQ((int16_t)le16(file, pos + 4), f.image.h);
			EXPECT_EQ((int16_t)le16(file, pos + 6), f.xPos);
			EXPECT_EQ((int16_t)le16(file, pos + 8), f.yPos);
			pos += 10;
		}
	}
	EXPECT_EQ(le16(file, pos), 0) << "a frame count of 0 ends the file";
	EXPECT_EQ(pos + 2, file.size());
}

TEST(Spr, ReadsBackFieldByField) {
	const kit::SpriteSet set = twoMotions();
	const Bytes file = kit::writeSpr(set);
	const kit::SprFile f = kit::readSprFile(file.data(), file.size());
	// The signature is the text "S5" read as a little-endian word: 'S' is 0x53 and '5' is 0x35,
	// which gives 0x3553.
	EXPECT_EQ(f.signature, 0x3553);
	ASSERT_EQ(f.motions.size(), 2u);
	ASSERT_EQ(f.motions[0].size(), 3u);
	ASSERT_EQ(f.motions[1].size(), 2u);
	const kit::FrameRecord &r = f.motions[1][1];
	EXPECT_EQ(r.num, 0);
	EXPECT_EQ(r.w, 2);
	EXPECT_EQ(r.h, 5);
	EXPECT_EQ(r.xPos, -32768);
	EXPECT_EQ(r.yPos, 32767);
	// The frame is 2x5, so it expands to 10 pixels plus 4 bytes of size.
	EXPECT_EQ(r.expandedSize, 14u);
	const kit::SpriteSet back = kit::spriteSetOf(f);
	for (size_t m = 0; m < 2; ++m) {
		for (size_t i = 0; i < set.motions[m].frames.size(); ++i) {
			const kit::Frame &a = set.motions[m].frames[i], &b = back.motions[m].frames[i];
			EXPECT_EQ(b.image, a.image);
			EXPECT_EQ(b.nextFrame, a.nextFrame);
			EXPECT_EQ(b.xPos, a.xPos);
			EXPECT_EQ(b.yPos, a.yPos);
		}
	}
}

TEST(Spr, EmptySetIsTheSignatureAndAZeroCount) {
	EXPECT_EQ(kit::writeSpr(kit::SpriteSet()), (Bytes{ 0x53, 0x35, 0, 0 }));
	kit::SpriteSet set;
	// A motion with no frames would be written as a count of 0, the same value that marks the end
	// of the file, so the writer has to refuse it.
	set.motions.resize(1);
	EXPECT_THROW(kit::writeSpr(set), kit::KitError) << "an empty motion would end the file early";
}

TEST(Spr, HeaderThatDisagreesWithItsImageIsReported) {
	Bytes file = kit::writeSpr(twoMotions());
	// Skips the signature, the motion's frame count, the stream length at offset 4 and the stream.
	// What follows is the frame's successor and then its width, hence header + 2 below.
	const size_t header = 2 + 2 + 2 + le16(file, 4);
	file[header + 2] = 9; // w of the first frame
	const kit::SprFile f = kit::readSprFile(file.data(), file.size());
	// Reading the file reports the header as stored, 9 pixels wide. The contradiction with the 3
	// pixels inside the stream comes out when the records are turned back into images.
	EXPECT_EQ(f.motions[0][0].w, 9);
	EXPECT_THROW(kit::spriteSetOf(f), kit::KitError);
}

TEST(Spr, FileWithoutItsEndCountIsRefused) {
	Bytes file = kit::writeSpr(twoMotions());
	// The last two bytes are the count of 0 that ends the file. All frames are still complete, so
	// nothing but the missing end mark can cause the refusal.
	file.resize(file.size() - 2);
	EXPECT_THROW(kit::readSprFile(file.data(), file.size()), kit::KitError);
}

TEST(Spr, FrameRecordIsLenThenTheBytesThePortraitTablesHold) {
	const kit::Frame f = frame(5, 4, 7, 0, 1, 2);
	const Bytes rec = kit::writeFrameRecord(f);
	const uint16_t len = le16(rec, 0);
	// Two bytes of length, the stream, then the 10 bytes of fields.
	EXPECT_EQ(rec.size(), 2u + len + 10);
	EXPECT_EQ(engineExpand(rec, 2, len), kit::encodeFrameImage(f.image));
}

TEST(SprProblems, LimitsOfTheEngineAreListed) {
	struct Case {
		const char *what;
		kit::SpriteSet set;
		const char *expected;
	};
	// Each set starts as the valid one and breaks a single limit. Successors are indices from 0,
	// so 2 is already outside a motion of 2 frames.
	kit::SpriteSet outside = twoMotions();
	outside.motions[1].frames[0].nextFrame = 2;
	kit::SpriteSet negative = twoMotions();
	negative.motions[0].frames[2].nextFrame = -1;
	kit::SpriteSet large = twoMotions();
	// 256 x 256 pixels plus 4 bytes of size make 65540.
	large.motions[0].frames[0].image = kit::solidImage(256, 256, 1);
	kit::SpriteSet fits = twoMotions();
	// 19 x 3449 is 65531, and with the 4 bytes of size 65535, the largest value that 16 bits can
	// hold; this one must pass.
	fits.motions[0].frames[0].image = kit::solidImage(19, 3449, 1);
	kit::SpriteSet wide = twoMotions();
	// Expands to just 32772 bytes, so it is the width that breaks a limit here, one more than a
	// signed 16-bit field can hold.
	wide.motions[0].frames[0].image = kit::solidImage(32768, 1, 1);
	const Case cases[] = {
		{ "successor past the motion", outside, "motion 2 frame 1 is followed by its NEXT 2 (NEXT counts a motion's frames from 0), outside its motion of 2 frames" },
		{ "negative successor", negative, "motion 1 frame 3 is followed by its NEXT -1" },
		{ "frame larger than the decode buffer", large, "expands to 65540 bytes" },
		{ "frame wider than its header can say", wide, "wider or higher than the 32767 pixels" },
		{ "frame that just fits", fits, nullptr },
	};
	for (const Case &c : cases) {
		const std::vector<std::string> problems = kit::spriteSetProblems(c.set);
		if (!c.expected) {
			// The message is evaluated only when the check fails, so problems[0] is not touched
			// while the list is empty.
			EXPECT_TRUE(problems.empty()) << c.what << ": " << problems[0];
			continue;
		}
		ASSERT_EQ(problems.size(), 1u) << c.what;
		EXPECT_NE(problems[0].find(c.expected), std::string::npos) << c.what << ": " << problems[0];
	}
}

TEST(PackedImage, TwoUnreadBytesThenOneStreamOfTheImage) {
	const kit::Image img = patternImage(7, 3);
	const Bytes file = kit::writePackedImage(img);
	EXPECT_EQ(le16(file, 0), 0);
	// The stream starts right after the two leading bytes, and its first four bytes give the
	// expanded size, here 4 + 21 = 25.
	EXPECT_EQ(le32(file, 2), 4u + 7 * 3) << "the stream's output size";
	EXPECT_EQ(engineExpand(file, 2, file.size() - 2), kit::encodeFrameImage(img));
	const std::vector<kit::Image> back = kit::readPackedImages(file.data(), file.size());
	ASSERT_EQ(back.size(), 1u);
	EXPECT_EQ(back[0], img);
}

TEST(PackedImage, ChainPlacesEachImageRightAfterThePrevious) {
	const std::vector<kit::Image> chain = { patternImage(1, 1), patternImage(3, 2, 1), patternImage(2, 4, 2) };
	const Bytes file = kit::writePackedImages(chain);
	const Bytes data = engineExpand(file, 2, file.size() - 2);
	size_t p = 0;
	for (const kit::Image &img : chain) {
		EXPECT_EQ(le16(data, p) + 1, img.w);
		EXPECT_EQ(le16(data, p + 2) + 1, img.h);
		// Width and height are stored less one, so both get 1 added before they are multiplied.
		// The cast makes the product a size_t, since two large 16-bit sizes could overflow an int.
		// The steps here are 5, 10 and 12 bytes, which must end exactly at 27.
		p += 4 + (size_t)(le16(data, p) + 1) * (le16(data, p + 2) + 1);
	}
	EXPECT_EQ(p, data.size());
	EXPECT_EQ(kit::readPackedImages(file.data(), file.size()), chain);
}

TEST(PackedImage, StreamThatEndsInsideAnImageIsRefused) {
	Bytes images = kit::encodeFrameImage(patternImage(3, 3));
	// One pixel is dropped before compressing, so the stream itself is intact and the fault lies
	// in the image it holds: 12 bytes where 3x3 needs 13.
	images.pop_back();
	Bytes file = { 0, 0 };
	const Bytes stream = kit::compressLzss(images.data(), images.size());
	file.insert(file.end(), stream.begin(), stream.end());
	EXPECT_THROW(kit::readPackedImages(file.data(), file.size()), kit::KitError);
}

TEST(Icon, IsTheUncompressedImage) {
	TempDir dir;
	const kit::Image img = patternImage(4, 3);
	// The icons folder is not there yet, so saving has to create it.
	ASSERT_TRUE(kit::saveIcon(dir.file("icons/a.ico"), img));
	EXPECT_EQ(kit::readFileBytes(dir.file("icons/a.ico")), kit::encodeFrameImage(img));
}

} // namespace
