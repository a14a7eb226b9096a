/*
 * Writes small animations as mov files and checks the bytes in order, reads them back, and checks
 * which values the kit refuses or lists as beyond the engine's tables. The layout tests move a
 * Walk over the bytes or compare slices at worked-out offsets; the read-back test goes from
 * Animation to bytes to MovFile and back to bytes. fullAnimation is the shared starting point, to
 * which each problem case applies one change. The last test counts statements in raw script bytes.
 */
#include <gtest/gtest.h>

#include "kit_fixtures.h"

namespace {

// A cursor over a written file that checks each field in reading order.
struct Walk {
	// A reference, not a copy: the written bytes must outlive the Walk.
	const Bytes &b;
	size_t pos = 0;

	explicit Walk(const Bytes &bytes) : b(bytes) {}
	uint16_t word() {
		const uint16_t v = le16(b, pos);
		pos += 2;
		return v;
	}
	// The length counts the terminating zero, which is stored.
	std::string counted() {
		// A counted string is a 16-bit length, then its characters and a zero. HERO is stored as
		// 5, 0, H, E, R, O, 0: n is 5, the zero is at pos + 4, four characters are returned and
		// pos moves on by 5.
		const uint16_t n = word();
		EXPECT_GE(n, 1);
		EXPECT_EQ(b.at(pos + n - 1), 0) << "counted string at " << pos - 2 << " lacks its zero";
		const std::string s((const char *)&b[pos], n - 1);
		pos += n;
		return s;
	}
};

kit::Animation fullAnimation() {
	kit::Animation a;
	a.sprName = "HERO.SPR";
	a.wgpName = "..\\wgp\\room.wgp";
	a.speed = 120;
	a.sounds = { "..\\wav\\a.wav", "..\\wav\\bb.wav" };
	kit::MovBox box;
	box.set = 3;
	box.state = 2;
	box.x1 = -5;
	box.y1 = 10;
	box.x2 = 600;
	box.y2 = 470;
	a.boxes = { box };
	kit::MovObject o;
	o.name = "HERO";
	o.className = "PLAYER";
	o.mode = 2;
	o.modeRndMul = 7;
	o.x = 100;
	o.y = 200;
	o.z = 3;
	o.flip = 2;
	o.frame = 1;
	o.motion = 0;
	o.vars = { { 0, 11 }, { 9, 0xFFFF } };
	a.objects = { o };
	a.motionOffset = 4;
	// One statement of six bytes: the first four, low byte first, give 6, the offset where it
	// ends, which is also the script's size.
	a.script = { 6, 0, 0, 0, 100, 0 };
	return a;
}

TEST(Mov, HeaderSectionsAndTagsStandInReadingOrder) {
	const Bytes file = kit::writeMov(fullAnimation());
	Walk w(file);
	EXPECT_EQ(w.word(), 0x354D);
	EXPECT_EQ(slice(file, 0, 2), bytesOf("M5"));
	EXPECT_EQ(w.counted(), "HERO.SPR");
	EXPECT_EQ(w.counted(), "..\\wgp\\room.wgp");
	EXPECT_EQ(w.word(), 120);

	EXPECT_EQ(w.word(), 1) << "sound list";
	EXPECT_EQ(w.counted(), "..\\wav\\a.wav");
	EXPECT_EQ(w.counted(), "..\\wav\\bb.wav");
	EXPECT_EQ(w.word(), 0) << "a zero length ends the sounds";

	EXPECT_EQ(w.word(), 2) << "box list";
	EXPECT_EQ(w.word(), 3);
	// word() would take two bytes and swallow half of x1, so this byte is read by hand.
	EXPECT_EQ(file[w.pos++], 2) << "state is one byte";
	EXPECT_EQ((int16_t)w.word(), -5);
	EXPECT_EQ(w.word(), 10);
	EXPECT_EQ(w.word(), 600);
	EXPECT_EQ(w.word(), 470);
	EXPECT_EQ(w.word(), 0) << "box set 0 ends the boxes";

	EXPECT_EQ(w.word(), 3) << "object";
	EXPECT_EQ(w.counted(), "HERO");
	EXPECT_EQ(w.word(), 2000);
	EXPECT_EQ(w.counted(), "PLAYER");
	// Each row is a tag followed by its words; the lone 0 ends the object, and no further word
	// closes the objects before the next section.
	const std::vector<std::vector<uint16_t>> tags = {
		{ 3000, 2, 7 }, { 3500, 100, 200 }, { 4000, 3 }, { 4500, 2 }, { 5000, 1 }, { 5500, 0 },
		{ 6000, 0, 11 }, { 6000, 9, 0xFFFF }, { 0 },
	};
	for (const std::vector<uint16_t> &tag : tags) {
		for (uint16_t v : tag) {
			EXPECT_EQ(w.word(), v) << "tag " << tag[0];
		}
	}

	EXPECT_EQ(w.word(), 5) << "motion-number offset";
	EXPECT_EQ(w.word(), 4);
	EXPECT_EQ(w.word(), 4) << "script";
	EXPECT_EQ(w.word(), 6);
	EXPECT_EQ(slice(file, w.pos, 6), (Bytes{ 6, 0, 0, 0, 100, 0 }));
	EXPECT_EQ(w.pos + 6, file.size()) << "the script ends the file";
}

TEST(Mov, ModeOtherThanTwoCarriesOneValue) {
	kit::Animation a = oneObjectAnimation("X");
	a.objects[0].mode = 1;
	a.objects[0].modeRndMul = 99;
	const Bytes file = kit::writeMov(a);
	// The object starts after two signature bytes, eight for A.SPR (length, five characters,
	// zero), four for B and two for the speed: byte 16.
	const size_t obj = 2 + 8 + 4 + 2;
	// B8 0B is tag 3000 and takes the single value 1; the next word is already the closing 0, so
	// modeRndMul 99 is not written.
	EXPECT_EQ(slice(file, obj, 12), (Bytes{ 3, 0, 2, 0, 'X', 0, 0xB8, 0x0B, 1, 0, 0, 0 }));
}

TEST(Mov, ObjectWithoutTagsIsItsNameThenTagZero) {
	const Bytes file = kit::writeMov(oneObjectAnimation("DOOR"));
	EXPECT_EQ(file, (Bytes{ 'M', '5', 6, 0, 'A', '.', 'S', 'P', 'R', 0, 2, 0, 'B', 0, 0, 0,
		3, 0, 5, 0, 'D', 'O', 'O', 'R', 0, 0, 0, 4, 0, 0, 0 }));
}

TEST(Mov, ScriptOnlyFileHasNoOtherSections) {
	kit::Animation a = oneObjectAnimation("X");
	a.objects.clear();
	const Bytes file = kit::writeMov(a);
	const kit::MovFile f = kit::readMovFile(file.data(), file.size());
	EXPECT_EQ(f.sectionTypes, (std::vector<uint16_t>{ 4 }));
	EXPECT_TRUE(f.script.empty());
}

TEST(Mov, ReadsBackFieldByField) {
	const kit::Animation a = fullAnimation();
	const Bytes file = kit::writeMov(a);
	const kit::MovFile f = kit::readMovFile(file.data(), file.size());
	EXPECT_EQ(f.signature, 0x354D);
	EXPECT_EQ(f.sectionTypes, (std::vector<uint16_t>{ 1, 2, 3, 5, 4 }));
	EXPECT_EQ(f.trailingBytes, 0u);
	ASSERT_EQ(f.objects.size(), 1u);
	// Tags 2000 to 5500 make seven and the two variables two more; the closing 0 is not kept as a
	// tag.
	ASSERT_EQ(f.objects[0].tags.size(), 9u);
	EXPECT_EQ(f.objects[0].tags[1].words, (std::vector<uint16_t>{ 2, 7 }));

	const kit::Animation b = kit::animationOf(f);
	EXPECT_EQ(b.sprName, a.sprName);
	EXPECT_EQ(b.wgpName, a.wgpName);
	EXPECT_EQ(b.speed, a.speed);
	EXPECT_EQ(b.sounds, a.sounds);
	ASSERT_EQ(b.boxes.size(), 1u);
	EXPECT_EQ(b.boxes[0].set, 3);
	EXPECT_EQ(b.boxes[0].state, 2);
	EXPECT_EQ(b.boxes[0].x1, -5);
	EXPECT_EQ(b.boxes[0].y2, 470);
	ASSERT_EQ(b.objects.size(), 1u);
	expectSameObject(a.objects[0], b.objects[0]);
	EXPECT_EQ(b.motionOffset, 4);
	EXPECT_EQ(b.script, a.script);
	// Byte equality also covers what is not compared one by one above, such as y1 and x2.
	EXPECT_EQ(kit::writeMov(b), file);
}

TEST(Mov, RawTagsAndSectionsGoWhereTheEngineMeetsThem) {
	kit::Animation a = oneObjectAnimation("X");
	a.objects[0].rawTags = { { 7000, { 1, 2 } } };
	a.rawSections = { { 9, 0 } };
	const Bytes file = kit::writeMov(a);
	// The raw tag, 7000 or 58 1B, goes before the object's closing 0, and the raw section's bytes
	// 9, 0 follow right behind it.
	EXPECT_EQ(slice(file, 16, 16), (Bytes{ 3, 0, 2, 0, 'X', 0, 0x58, 0x1B, 1, 0, 2, 0, 0, 0, 9, 0 }));
	EXPECT_THROW(kit::readMovFile(file.data(), file.size()), kit::KitError) << "tag 7000 is not one the engine knows";
}

TEST(Mov, ValuesTheFileCannotHoldAreRefused) {
	kit::Animation a = oneObjectAnimation("X");
	a.sounds = { "" };
	EXPECT_THROW(kit::writeMov(a), kit::KitError);
	// Each fault is cleared before the next is set, so a throw can come from the new one alone.
	a.sounds.clear();
	a.boxes = { kit::MovBox() };
	a.boxes[0].set = 0;
	EXPECT_THROW(kit::writeMov(a), kit::KitError);
	a.boxes.clear();
	// The script's length is stored in 16 bits, so 65535 is the most it can hold.
	a.script.assign(65536, 0);
	EXPECT_THROW(kit::writeMov(a), kit::KitError);
	a.script.clear();
	a.objects[0].x = 1;
	EXPECT_THROW(kit::writeMov(a), kit::KitError) << "x without y";
}

TEST(MovProblems, NamesAndIndexesBeyondTheEnginesTablesAreListed) {
	struct Case {
		const char *what;
		void (*change)(kit::Animation &);
		// Text the one problem must contain; null when the change must give no problem.
		const char *expected;
	};
	const Case cases[] = {
		{ "object name of 19 characters", [](kit::Animation &a) { a.objects[0].name = std::string(19, 'N'); }, nullptr },
		{ "object name of 20 characters", [](kit::Animation &a) { a.objects[0].name = std::string(20, 'N'); }, "object name" },
		{ "class name of 20 characters", [](kit::Animation &a) { a.objects[0].className = std::string(20, 'C'); }, "class name" },
		{ "sound name of 40 characters", [](kit::Animation &a) { a.sounds[0] = std::string(40, 's'); }, "sound name" },
		{ "picture name of 128 characters", [](kit::Animation &a) { a.wgpName = std::string(128, 'w'); }, "picture name" },
		{ "box set 21", [](kit::Animation &a) { a.boxes[0].set = 21; }, "box set 21" },
		{ "ten boxes of one set", [](kit::Animation &a) { a.boxes.assign(10, a.boxes[0]); }, nullptr },
		{ "eleven boxes of one set", [](kit::Animation &a) { a.boxes.assign(11, a.boxes[0]); }, "has more than 10 boxes" },
		{ "variable index 10", [](kit::Animation &a) { a.objects[0].vars[0].index = 10; }, "variable index 10" },
		{ "script of 32768 bytes", [](kit::Animation &a) { a.script.assign(32768, 0); }, "32767" },
	};
	EXPECT_TRUE(kit::animationProblems(fullAnimation()).empty());
	for (const Case &c : cases) {
		kit::Animation a = fullAnimation();
		c.change(a);
		const std::vector<std::string> problems = kit::animationProblems(a);
		if (!c.expected) {
			EXPECT_TRUE(problems.empty()) << c.what;
			continue;
		}
		ASSERT_EQ(problems.size(), 1u) << c.what;
		EXPECT_NE(problems[0].find(c.expected), std::string::npos) << c.what << ": " << problems[0];
	}
}

TEST(ScriptStatements, AreCountedAlongTheirEndOffsets) {
	// The first four bytes of a statement are its end offset: the first runs from 0 to 6, the
	// second from 6 to 10, the size. In the refused scripts the second statement ends at 2, before
	// its own start, or the first ends at 12 in a script of 4 bytes.
	const Bytes two = { 6, 0, 0, 0, 100, 0, 10, 0, 0, 0 };
	EXPECT_EQ(kit::countScriptStatements(two.data(), two.size()), 2u);
	EXPECT_EQ(kit::countScriptStatements(nullptr, 0), 0u);
	const Bytes backwards = { 6, 0, 0, 0, 100, 0, 2, 0, 0, 0 };
	EXPECT_THROW(kit::countScriptStatements(backwards.data(), backwards.size()), kit::KitError);
	const Bytes past = { 12, 0, 0, 0 };
	EXPECT_THROW(kit::countScriptStatements(past.data(), past.size()), kit::KitError);
}

} // namespace
