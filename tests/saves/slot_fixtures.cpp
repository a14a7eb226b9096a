/*
 * Builds a Game whose state is known value by value, copies that state into a SlotContents and
 * encodes a SlotContents as the bytes of a slot file. fillState writes the game's tables,
 * contentsOf reads them back and slotBytes writes the copy in file order, so a test can hold its
 * own bytes against a file the engine wrote. slotDifferences compares two such copies, while
 * gameBytes takes a raw image of the Game. SaveFailure uses these to put a good slot in place
 * before its tests.
 */
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include "slot_fixtures.h"
#include "kit/bytes.h"

// 23 numbers of 2 bytes, two names of 20 bytes and 10 variables of 2 bytes give 46 + 40 + 20 =
// 106. slotDifferences compares whole records with memcmp, so padding could make equal objects
// look different.
static_assert(sizeof(SceneObject) == 106, "an object record is its fields with nothing between them");

// The text is followed by its zero, then by filler: "KEY" with 'z' becomes K, E, Y, a zero and
// sixteen z. A text of 20 characters or more is cut to 20 and has no zero.
Name20 name20(const std::string &text, char filler) {
	Name20 n;
	n.fill(filler);
	memcpy(n.data(), text.c_str(), std::min(text.size() + 1, n.size()));
	return n;
}

void SlotContents::setSceneName(const std::string &name) {
	sceneField.assign(name.begin(), name.end());
	sceneField.push_back(0);
}

// The conversion through c_str() stops at the first zero and drops what is stored after it.
std::string SlotContents::sceneName() const {
	return std::string(sceneField.begin(), sceneField.end()).c_str();
}

SlotContents contentsOf(const Game *g) {
	SlotContents s;
	s.defaultVars.assign(g->_defaultVarsTable, g->_defaultVarsTable + Game::NUM_VARS);
	s.setSceneName(g->_currentSceneScn);
	s.objects.assign(g->_sceneObjectsTable, g->_sceneObjectsTable + g->_sceneObjectsCount);
	s.boxCounts.assign(g->_boxesCountTable, g->_boxesCountTable + Game::NUM_BOXES);
	for (int i = 0; i < Game::NUM_BOXES; ++i) {
		// Whole sets are copied, entries past the set's count included, so box j of set i lies at
		// i * 10 + j.
		s.boxes.insert(s.boxes.end(), g->_boxesTable[i], g->_boxesTable[i] + 10);
	}
	s.vars.assign(g->_varsTable, g->_varsTable + Game::NUM_VARS);
	s.statuses.assign(g->_sceneObjectStatusTable, g->_sceneObjectStatusTable + Game::NUM_SCENE_OBJECT_STATUS);
	s.bagPosX = g->_bagPosX;
	s.bagPosY = g->_bagPosY;
	s.currentBagObject = g->_currentBagObject;
	for (int i = 0; i < g->_bagObjectsCount; ++i) {
		const BagObject &bo = g->_bagObjectsTable[i];
		BagEntry entry;
		// Taken before the icon's bytes are appended: with fillState's bag, KEY starts at 0 and
		// ROPE at 100.
		entry.offset = (int)s.bagData.size();
		memcpy(entry.name.data(), bo.name, entry.name.size());
		s.bag.push_back(entry);
		s.bagData.insert(s.bagData.end(), bo.data, bo.data + bo.dataSize);
	}
	s.currentBagAction = g->_currentBagAction;
	s.musicTrackFirst = s.musicTrack = (uint32_t)g->_musicTrack;
	s.musicName = g->_musicName;
	return s;
}

// The sequence of writes is the file format, so moving or resizing one shifts all that follows.
// The element counts come from the containers' sizes and must fit in 16 bits.
std::vector<uint8_t> slotBytes(const SlotContents &s) {
	kit::ByteWriter w;
	w.u16(s.defaultVars.size());
	for (int16_t v : s.defaultVars) {
		w.s16(v);
	}
	w.u16(s.sceneField.size());
	w.append(s.sceneField);
	w.u16(s.objects.size());
	for (const SceneObject &so : s.objects) {
		const int16_t fields[] = { so.xInit, so.yInit, so.x, so.y, so.xPrev, so.yPrev, so.zInit, so.zPrev, so.z,
			so.frameNum, so.frameNumPrev, so.flipInit, so.flip, so.flipPrev, so.motionNum, so.motionInit,
			so.motionNum1, so.motionNum2, so.motionFrameNum, so.mode, so.modeRndMul, so.statePrev, so.state };
		for (int16_t v : fields) {
			w.s16(v);
		}
		w.append((const uint8_t *)so.name, sizeof(so.name));
		w.append((const uint8_t *)so.className, sizeof(so.className));
		for (int16_t v : so.varsTable) {
			w.s16(v);
		}
	}
	w.u16(s.boxCounts.size());
	for (int c : s.boxCounts) {
		w.u16(c);
	}
	w.u16(s.boxes.size());
	for (const Box &b : s.boxes) {
		w.s16(b.x1);
		w.s16(b.x2);
		w.s16(b.y1);
		w.s16(b.y2);
		w.u8(b.state);
		w.s16(b.z);
		w.s16(b.startColor);
		w.s16(b.endColor);
	}
	w.u16(s.vars.size());
	for (int16_t v : s.vars) {
		w.s16(v);
	}
	w.u16(s.statuses.size());
	for (const SceneObjectStatus &st : s.statuses) {
		for (int16_t v : { st.x, st.y, st.z, st.motionNum, st.frameNum, st.flip }) {
			w.s16(v);
		}
	}
	// The mask keeps the low 16 bits, so a negative int such as -1 is stored as 0xFFFF.
	w.u16(s.bagPosX & 0xFFFF);
	w.u16(s.bagPosY & 0xFFFF);
	w.u16(s.currentBagObject & 0xFFFF);
	// The icons of the whole bag come first as one block; the entries after it hold offsets into
	// that block.
	w.u16(s.bagData.size());
	w.append(s.bagData);
	w.u16(s.bag.size());
	for (const BagEntry &e : s.bag) {
		w.u16(e.offset);
		w.append((const uint8_t *)e.name.data(), e.name.size());
	}
	w.u16(s.currentBagAction & 0xFFFF);
	w.u32(s.musicTrackFirst);
	w.u32(s.musicTrack);
	w.u16(s.musicName.size());
	w.append((const uint8_t *)s.musicName.data(), s.musicName.size());
	w.append(s.trailing);
	return w.bytes;
}

// Walks the whole table, not just the entries in use. Clearing the pointer means a second call
// frees null, which does nothing. Each data pointer must be null or come from malloc.
void emptyBag(Game *g) {
	for (int i = 0; i < Game::NUM_BAG_OBJECTS; ++i) {
		free(g->_bagObjectsTable[i].data);
		memset(&g->_bagObjectsTable[i], 0, sizeof(BagObject));
	}
	g->_bagObjectsCount = 0;
}

void addBagObject(Game *g, const std::string &name, size_t size, int seed) {
	BagObject &bo = g->_bagObjectsTable[g->_bagObjectsCount++];
	const Name20 n = name20(name, 'z');
	memcpy(bo.name, n.data(), sizeof(bo.name));
	bo.data = (uint8 *)malloc(size);
	for (size_t i = 0; i < size; ++i) {
		// Steps of 7 cut to a byte: seed 1 gives 1, 8, 15 and so on, and byte 37 wraps from 260 to
		// 4.
		bo.data[i] = (uint8)(seed + i * 7);
	}
	bo.dataSize = (uint32)size;
}

void fillState(Game *g, int variant) {
	const int d = variant * 3;
	for (int i = 0; i < Game::NUM_VARS; ++i) {
		// The defaults climb while the current values fall, so swapped tables would show. For
		// variant 0 both change sign at entry 143, with 1 and -173.
		g->_defaultVarsTable[i] = (int16)(i * 7 - 1000 + d);
		g->_varsTable[i] = (int16)(30000 - i * 211 + d);
	}
	strcpy(g->_currentSceneScn, variant ? "CAVE.SCN" : "GARDEN.SCN");
	g->_sceneObjectsCount = 3 + variant;
	for (int n = 0; n < g->_sceneObjectsCount; ++n) {
		SceneObject &so = g->_sceneObjectsTable[n];
		int16 *fields[] = { &so.xInit, &so.yInit, &so.x, &so.y, &so.xPrev, &so.yPrev, &so.zInit, &so.zPrev, &so.z,
			&so.frameNum, &so.frameNumPrev, &so.flipInit, &so.flip, &so.flipPrev, &so.motionNum, &so.motionInit,
			&so.motionNum1, &so.motionNum2, &so.motionFrameNum, &so.mode, &so.modeRndMul, &so.statePrev, &so.state };
		// The step of 100 between objects exceeds the 23 fields, so no two objects share a number:
		// for variant 0, object 0 gets -50 to -28 and object 1 gets 50 to 72.
		for (int k = 0; k < 23; ++k) {
			*fields[k] = (int16)(n * 100 + k - 50 + d);
		}
		// Names are stored whole, the bytes after their zero included.
		const Name20 name = name20("OBJ" + std::to_string(n), (char)('a' + n));
		const Name20 className = name20("CLASS" + std::to_string(n), (char)('A' + n));
		memcpy(so.name, name.data(), sizeof(so.name));
		memcpy(so.className, className.data(), sizeof(so.className));
		for (int k = 0; k < 10; ++k) {
			so.varsTable[k] = (int16)(-n * 10 - k + d);
		}
	}
	for (int i = 0; i < Game::NUM_BOXES; ++i) {
		g->_boxesCountTable[i] = (i + variant) % 11;
		for (int j = 0; j < 10; ++j) {
			Box &b = g->_boxesTable[i][j];
			const int v = i * 10 + j + d;
			b.x1 = (int16)v;
			b.x2 = (int16)(v + 1000);
			b.y1 = (int16)(-v);
			b.y2 = (int16)(v + 2000);
			b.state = (uint8)(v % 3);
			b.z = (int16)(v * 3);
			b.startColor = (int16)(v % 256);
			b.endColor = (int16)(255 - v % 256);
		}
	}
	for (int i = 0; i < Game::NUM_SCENE_OBJECT_STATUS; ++i) {
		SceneObjectStatus &st = g->_sceneObjectStatusTable[i];
		st.x = (int16)(i - 100 + d);
		st.y = (int16)(i * 2);
		st.z = (int16)(i * 3);
		st.motionNum = (int16)(i % 7);
		st.frameNum = (int16)(i % 5);
		st.flip = (int16)(i % 3);
	}
	g->_bagPosX = 600 + d;
	g->_bagPosY = 30 + d;
	// Without this a second call would append to the two icons of the first one.
	emptyBag(g);
	addBagObject(g, "KEY", 100, 1 + d);
	addBagObject(g, "ROPE", 60, 2 + d);
	g->_currentBagObject = 1 - variant;
	g->_previousBagObject = variant;
	g->_currentBagAction = 3 - variant;
	g->_musicTrack = 7 + variant;
	strcpy(g->_musicName, variant ? "..\\midi\\jungle1.mid" : "..\\midi\\caves.mid");
}

// Pointers are copied as addresses, so the image suits comparing one Game with itself at two
// moments. The bytes of the bag's icons lie outside it.
std::vector<uint8_t> gameBytes(const Game *g) {
	std::vector<uint8_t> bytes(sizeof(Game));
	memcpy(bytes.data(), (const void *)g, sizeof(Game));
	// The notice tells the player what became of a save or a load; it is
	// no part of the game's state.
	const auto blank = [&](const void *field, size_t size) {
		memset(bytes.data() + ((const uint8_t *)field - (const uint8_t *)g), 0, size);
	};
	blank(&g->_noticeText, sizeof(g->_noticeText));
	blank(&g->_noticeActive, sizeof(g->_noticeActive));
	blank(&g->_noticeUntil, sizeof(g->_noticeUntil));
	return bytes;
}

namespace {

// Compared field by field, because padding next to the one-byte state could differ between equal
// boxes.
bool sameBox(const Box &a, const Box &b) {
	return a.x1 == b.x1 && a.x2 == b.x2 && a.y1 == b.y1 && a.y2 == b.y2 && a.state == b.state && a.z == b.z &&
		a.startColor == b.startColor && a.endColor == b.endColor;
}

bool sameStatus(const SceneObjectStatus &a, const SceneObjectStatus &b) {
	return memcmp(&a, &b, sizeof(a)) == 0;
}

} // namespace

// Gives the differing names, each followed by a space, or an empty string if none differ.
// musicTrackFirst and trailing are not compared.
std::string slotDifferences(const SlotContents &e, const SlotContents &a) {
	std::ostringstream out;
	auto note = [&out](bool same, const char *field) {
		if (!same) {
			out << field << " ";
		}
	};
	note(e.defaultVars == a.defaultVars, "defaultVars");
	note(e.sceneField == a.sceneField, "sceneName");
	// The sizes are checked first because memcmp reads as many records from both sides as the
	// expected one has.
	note(e.objects.size() == a.objects.size() &&
			memcmp(e.objects.data(), a.objects.data(), e.objects.size() * sizeof(SceneObject)) == 0,
		"objects");
	note(e.boxCounts == a.boxCounts, "boxCounts");
	note(std::equal(e.boxes.begin(), e.boxes.end(), a.boxes.begin(), a.boxes.end(), sameBox), "boxes");
	note(e.vars == a.vars, "vars");
	note(std::equal(e.statuses.begin(), e.statuses.end(), a.statuses.begin(), a.statuses.end(), sameStatus), "statuses");
	note(e.bagPosX == a.bagPosX, "bagPosX");
	note(e.bagPosY == a.bagPosY, "bagPosY");
	note(e.currentBagObject == a.currentBagObject, "currentBagObject");
	note(e.bagData == a.bagData, "bagData");
	note(std::equal(e.bag.begin(), e.bag.end(), a.bag.begin(), a.bag.end(),
			 [](const BagEntry &x, const BagEntry &y) { return x.offset == y.offset && x.name == y.name; }),
		"bag");
	note(e.currentBagAction == a.currentBagAction, "currentBagAction");
	note(e.musicTrack == a.musicTrack, "musicTrack");
	note(e.musicName == a.musicName, "musicName");
	return out.str();
}

// A file that can't be opened gives an empty vector, just as an empty file does.
std::vector<uint8_t> readBytes(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void SaveTest::SetUp() {
	data.write("SCN/_01.SCN", "End\r\n");
	rig.reset(new GameRig(data.path(), saves.path()));
	g = rig->game.get();
}

std::string SaveTest::slotName(int slot) {
	char name[32];
	snprintf(name, sizeof(name), "corvane.%03d", slot);
	return name;
}

std::string SaveTest::slotPath(int slot) const {
	return saves.file(slotName(slot));
}

void SaveTest::writeSlot(int slot, const std::vector<uint8_t> &bytes) const {
	saves.write(slotName(slot), bytes);
}

// Variant 1 goes into the slot and variant 0 stays in the game, so a save that replaced the file
// would change its bytes. The check on previous catches a first save that produced nothing to
// compare with.
void SaveFailure::SetUp() {
	SaveTest::SetUp();
	fillState(g, 1);
	g->saveState(1);
	previous = readBytes(slotPath(1));
	ASSERT_FALSE(previous.empty());
	fillState(g);
}

void SaveFailure::expectPreviousSlotKept(const std::string &err) {
	EXPECT_TRUE(readBytes(slotPath(1)) == previous);
	EXPECT_NE(err.find("WARNING: Unable to save game state to file '" + slotPath(1) + "'!\n"), std::string::npos) << err;
}
