/*
 * Builds the world in which one tick of the object scripts is tested. The constructor makes a
 * temporary data directory. SetUp fills it before creating the Game, then allocates the tables and
 * paints the background. The add helpers append straight to the Game's tables and raise its
 * counters; motions, objects and sounds attach to the last animation, so addAnimation has to come
 * first. A tick returns the captured error output, and run and runFailing also look at global
 * variable 1, which the script sets once the operators before it are done.
 */
#include "operators_rig.h"
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include "audio/mixer.h"
#include "kit/kit.h"

namespace {

// The search starts at 1 so that a leading slash does not yield an empty name: "/a/b" makes "/a",
// then "/a/b". Results of mkdir are ignored because a directory may already exist; a real failure
// shows when writeFile opens its file.
void makeDirs(const std::string &path) {
	for (size_t pos = 1; (pos = path.find('/', pos)) != std::string::npos; ++pos) {
		mkdir(path.substr(0, pos).c_str(), 0755);
	}
	mkdir(path.c_str(), 0755);
}

} // namespace

// Blocks of 4x4 pixels share a colour. For screen positions the result stays within 1 to 200, so
// it is never 0: (8, 4) gives 2 + 1 + 1 = 4.
int backgroundColour(int x, int y) {
	return (x / 4 + y / 4) % 200 + 1;
}

std::vector<uint8> constantWav(int value, int frames) {
	std::vector<uint8> v;
	// Writes the low byte first, as WAV requires: 44100, which is 0xAC44, becomes 44 AC 00 00.
	auto put = [&v](uint32 x, int bytes) {
		for (int i = 0; i < bytes; ++i) {
			v.push_back((uint8)(x >> (8 * i)));
		}
	};
	auto tag = [&v](const char *t) {
		for (int i = 0; i < 4; ++i) {
			v.push_back((uint8)t[i]);
		}
	};
	const uint32 dataSize = 2 * frames;
	tag("RIFF");
	// The size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk and 8 of
	// the data chunk's header make 36, then the samples. Eight frames give 36 + 16 = 52.
	put(36 + dataSize, 4);
	tag("WAVE");
	tag("fmt ");
	put(16, 4);
	put(1, 2);
	put(1, 2);
	put(22050, 4);
	put(44100, 4);
	put(2, 2);
	put(16, 2);
	tag("data");
	put(dataSize, 4);
	for (int i = 0; i < frames; ++i) {
		// The cast keeps the low 16 bits, so a negative value is stored in two's complement.
		put((uint16)value, 2);
	}
	return v;
}

OperatorsTest::OperatorsTest() {
	const char *tmp = getenv("TMPDIR");
	std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/qxops-XXXXXX";
	// mkdtemp replaces the X's in place, so it needs a writable buffer with its own terminating
	// zero.
	std::vector<char> buf(templ.begin(), templ.end());
	buf.push_back(0);
	if (!mkdtemp(buf.data())) {
		throw std::runtime_error("mkdtemp failed");
	}
	dataDir = buf.data();
}

OperatorsTest::~OperatorsTest() {
	// g is still null when SetUp did not get as far as creating the Game. The stub goes after the
	// Game, which was given its address.
	if (g) {
		g->freeSceneTables();
		g->deallocateTables();
		delete g;
	}
	stub.destroy();
	const std::string cmd = "rm -rf '" + dataDir + "'";
	if (system(cmd.c_str()) != 0) {
		fprintf(stderr, "could not remove %s\n", dataDir.c_str());
	}
}

void OperatorsTest::writeFile(const std::string &relPath, const std::vector<uint8> &bytes) {
	const std::string full = dataDir + "/" + relPath;
	makeDirs(full.substr(0, full.rfind('/')));
	std::ofstream out(full, std::ios::binary);
	out.write((const char *)bytes.data(), bytes.size());
	// The stream's state also covers a failed open, so this one test catches both.
	if (!out) {
		throw std::runtime_error("cannot write " + full);
	}
}

void OperatorsTest::SetUp() {
	const std::string scene = "End\r\n";
	writeFile("SCN/_01.SCN", std::vector<uint8>(scene.begin(), scene.end()));
	writeData();
	g = new Game(&stub, dataDir.c_str(), dataDir.c_str(), dataDir.c_str());
	stub.init("operators", kGameScreenWidth, kGameScreenHeight);
	uint8 pal[256 * 4];
	for (int c = 0; c < 256; ++c) {
		pal[c * 4] = pal[c * 4 + 1] = pal[c * 4 + 2] = (uint8)c;
		pal[c * 4 + 3] = 0;
	}
	stub.setPalette(pal, 256);
	g->_mixer->open();
	g->allocateTables();
	// The first two values are the last column and row, hence the - 1. Both bitmaps share this
	// layout and differ in where their pixels lie.
	const SceneBitmap view = { kGameScreenWidth - 1, kGameScreenHeight - 1, kGameScreenWidth, g->_bitmapBuffer2 };
	g->_bitmapBuffer1 = view;
	g->_bitmapBuffer3 = view;
	g->_bitmapBuffer3.bits = g->_bitmapBuffer0 + kOffsetBitmapBits;
	for (int y = 0; y < kGameScreenHeight; ++y) {
		// Rows are stored bottom up: screen row 0 is the last row of the buffer.
		uint8 *row = g->_bitmapBuffer3.bits + (kGameScreenHeight - 1 - y) * kGameScreenWidth;
		for (int x = 0; x < kGameScreenWidth; ++x) {
			row[x] = (uint8)backgroundColour(x, y);
		}
	}
	memcpy(g->_bitmapBuffer1.bits, g->_bitmapBuffer3.bits, kGameScreenWidth * kGameScreenHeight);
	g->_loadDataState = 2;
	// Stays -1 when no exit is taken, which the scene switch tests rely on.
	g->_objectScript.nextScene = -1;
}

// The three first indexes take the current counts, so entries appended later fall to this
// animation. A source that does not assemble is recorded as a test failure, and the function still
// returns an index. An empty script keeps the null pointer and zero size left by memset.
int OperatorsTest::addAnimation(const std::string &source) {
	std::vector<uint8_t> code;
	std::string err;
	if (!kit::assembleScript(source, "test.qxs", code, err)) {
		ADD_FAILURE() << err;
	}
	const int num = g->_animationsCount++;
	SceneAnimation *sa = &g->_animationsTable[num];
	memset(sa, 0, sizeof(*sa));
	snprintf(sa->name, sizeof(sa->name), "anim%d.mov", num);
	sa->firstMotionIndex = (int16)g->_sceneObjectMotionsCount;
	sa->firstObjectIndex = (int16)g->_sceneObjectsCount;
	sa->firstSoundBufferIndex = (int16)g->_soundBuffersCount;
	if (!code.empty()) {
		sa->scriptData = (uint8 *)malloc(code.size());
		memcpy(sa->scriptData, code.data(), code.size());
		sa->scriptSize = (uint16)code.size();
	}
	return num;
}

// The frames of a motion lie next to each other in the frame table, starting at the count read
// here. Each image is encoded and then compressed, the form in which the tests expect the engine
// to unpack it.
int OperatorsTest::addMotion(const std::vector<FrameSpec> &frames) {
	SceneAnimation *sa = &g->_animationsTable[g->_animationsCount - 1];
	const int num = g->_sceneObjectMotionsCount++;
	SceneObjectMotion *som = &g->_sceneObjectMotionsTable[num];
	som->firstFrameIndex = (int16)g->_sceneObjectFramesCount;
	som->count = (int16)frames.size();
	som->animNum = (int16)(g->_animationsCount - 1);
	for (size_t i = 0; i < frames.size(); ++i) {
		const FrameSpec &f = frames[i];
		const std::vector<uint8_t> image = kit::encodeFrameImage(kit::solidImage(f.w, f.h, f.color));
		const std::vector<uint8_t> stream = kit::compressLzss(image.data(), image.size());
		SceneObjectFrame *sof = &g->_sceneObjectFramesTable[g->_sceneObjectFramesCount++];
		sof->data = (uint8 *)malloc(stream.size());
		memcpy(sof->data, stream.data(), stream.size());
		sof->dataSize = (uint32)stream.size();
		sof->hdr.num = (int16)i;
		sof->hdr.w = (int16)f.w;
		sof->hdr.h = (int16)f.h;
		sof->hdr.xPos = (int16)f.xPos;
		sof->hdr.yPos = (int16)f.yPos;
	}
	++sa->motionsCount;
	return num;
}

int OperatorsTest::addObject(const std::string &name, int motion, int x, int y) {
	SceneAnimation *sa = &g->_animationsTable[g->_animationsCount - 1];
	const int num = g->_sceneObjectsCount++;
	SceneObject *so = &g->_sceneObjectsTable[num];
	memset(so, 0, sizeof(*so));
	snprintf(so->name, sizeof(so->name), "%s", name.c_str());
	snprintf(so->className, sizeof(so->className), "TEST");
	so->xInit = so->x = so->xPrev = (int16)x;
	so->yInit = so->y = so->yPrev = (int16)y;
	so->motionInit = sa->firstMotionIndex;
	// motionNum is relative to the animation while motionNum1 and motionNum2 are absolute: motion
	// 3 in an animation starting at motion 2 is stored as 1, 3 and 3.
	so->motionNum = (int16)(motion - sa->firstMotionIndex);
	so->motionNum1 = so->motionNum2 = (int16)motion;
	so->frameNum = so->frameNumPrev = (int16)firstFrame(motion);
	so->state = so->statePrev = 1;
	++sa->objectsCount;
	return num;
}

void OperatorsTest::twoObjectScene(const std::string &source) {
	addAnimation(source);
	addMotion({ FrameSpec{ 10, 10, 0, 0, 3 } });
	addMotion({ FrameSpec{ 20, 10, 5, 3, 4 }, FrameSpec{ 30, 10, 7, 1, 5 } });
	addObject("A", 0);
	addObject("B", 0, 200, 200);
}

void OperatorsTest::sceneWith(const std::string &ops, const std::string &more) {
	// The marker belongs to the same statement as the operators, so an operator that stops the
	// script leaves variable 1 at 0.
	twoObjectScene("statement\n if self_is \"A\"\n" + ops + "\n do var 1 = 7\n" + more);
}

void OperatorsTest::run() {
	quietTick();
	EXPECT_EQ(g->_varsTable[1], 7) << "the opcode after the operators did not run";
}

void OperatorsTest::runFailing(const char *check, const char *detail) {
	// The whole output is compared, so an additional message fails the test too.
	EXPECT_EQ(tick(), std::string("ERROR: ") + check + "!\n" + (detail ? std::string(detail) + "\n" : ""));
	EXPECT_EQ(g->_varsTable[1], 0) << "A's script went on after the failed check";
}

void OperatorsTest::addSound(const std::string &fileName) {
	SceneAnimation *sa = &g->_animationsTable[g->_animationsCount - 1];
	snprintf(g->_soundBuffersTable[g->_soundBuffersCount++].filename, sizeof(SoundBuffer::filename), "%s", fileName.c_str());
	++sa->soundBuffersCount;
}

// The reference points into the table, so a caller can set further fields, as in addBox(...).z =
// 40.
Box &OperatorsTest::addBox(int group, int x1, int y1, int x2, int y2, uint8 state) {
	Box &b = g->_boxesTable[group][g->_boxesCountTable[group]++];
	b.x1 = (int16)x1;
	b.y1 = (int16)y1;
	b.x2 = (int16)x2;
	b.y2 = (int16)y2;
	b.state = state;
	return b;
}

void OperatorsTest::addNextScene(int num, const char *name) {
	// The number of entries in this table is kept in _sceneConditionsCount.
	NextScene *ns = &g->_nextScenesTable[g->_sceneConditionsCount++];
	ns->num = (int16)num;
	snprintf(ns->name, sizeof(ns->name), "%s", name);
}

std::string OperatorsTest::tick() {
	testing::internal::CaptureStderr();
	g->runObjectsScript();
	return testing::internal::GetCapturedStderr();
}

void OperatorsTest::quietTick() {
	EXPECT_EQ(tick(), "");
}
