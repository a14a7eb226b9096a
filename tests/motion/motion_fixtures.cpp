/*
 * Builds a game whose scene tables are filled by hand, so that motion code can be tested without
 * data files. Tests add an animation first, then its motions, then objects placed on them; motions
 * and objects join the animation added last. setScript supplies the operands the game reads, and
 * enableDrawing is needed before a test looks at pixels through shown. expectCheck and traceOf run
 * a piece of code and capture what it prints.
 */
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include "motion_fixtures.h"
#include "kit/kit.h"

ScriptWords::ScriptWords(std::initializer_list<int> words) {
	for (int w : words) {
		word(w);
	}
}

// Stores the low 16 bits, low byte first, so -1 becomes FF FF. Returning the object lets calls be
// chained.
ScriptWords &ScriptWords::word(int v) {
	bytes.push_back((uint8)(v & 0xFF));
	bytes.push_back((uint8)((v >> 8) & 0xFF));
	return *this;
}

ScriptWords &ScriptWords::name(const std::string &s) {
	// The length counts the terminating zero: "obj" is written as 4, three letters and a 0.
	word((int)s.size() + 1);
	bytes.insert(bytes.end(), s.begin(), s.end());
	bytes.push_back(0);
	return *this;
}

void MotionTest::SetUp() {
	char tmpl[] = "/tmp/qx_motion_XXXXXX";
	ASSERT_NE(mkdtemp(tmpl), nullptr);
	_dir = tmpl;
	testing::internal::CaptureStderr();
	g = new Game(&stub, _dir.c_str(), _dir.c_str(), _dir.c_str());
	testing::internal::GetCapturedStderr();
	// A fixed seed gives each test the same random sequence.
	g->_rnd.setSeed(0);
}

void MotionTest::TearDown() {
	g->freeSceneTables();
	g->deallocateTables();
	// The tables are released while the game still exists, and the game is deleted before the stub
	// it was constructed with is shut down.
	delete g;
	stub.destroy();
	rmdir(_dir.c_str());
}

int MotionTest::addAnimation() {
	const int anim = g->_animationsCount++;
	SceneAnimation &sa = g->_animationsTable[anim];
	memset(&sa, 0, sizeof(sa));
	snprintf(sa.name, sizeof(sa.name), "anim%d.mov", anim);
	// The current totals become the start of this animation's ranges, so its motions and objects
	// have to be added before the next animation.
	sa.firstMotionIndex = (int16)g->_sceneObjectMotionsCount;
	sa.firstObjectIndex = (int16)g->_sceneObjectsCount;
	return anim;
}

int MotionTest::addMotion(const std::vector<FrameSpec> &frames) {
	const int anim = g->_animationsCount - 1;
	const int motion = g->_sceneObjectMotionsCount++;
	SceneObjectMotion &m = g->_sceneObjectMotionsTable[motion];
	m.firstFrameIndex = (int16)g->_sceneObjectFramesCount;
	m.count = (int16)frames.size();
	m.animNum = (int16)anim;
	++g->_animationsTable[anim].motionsCount;
	for (const FrameSpec &spec : frames) {
		const int index = g->_sceneObjectFramesCount++;
		SceneObjectFrame &f = g->_sceneObjectFramesTable[index];
		f.hdr.num = spec.num;
		f.hdr.w = spec.w;
		f.hdr.h = spec.h;
		f.hdr.xPos = spec.xPos;
		f.hdr.yPos = spec.yPos;
		// The colour is derived from the frame's table index, so a drawn pixel can tell which
		// frame it came from.
		const std::vector<uint8_t> image = kit::encodeFrameImage(kit::solidImage(spec.w, spec.h, frameColour(index)));
		const std::vector<uint8_t> packed = kit::compressLzss(image.data(), image.size());
		f.data = (uint8 *)malloc(packed.size());
		memcpy(f.data, packed.data(), packed.size());
		f.dataSize = (uint32)packed.size();
	}
	return motion;
}

int MotionTest::frameOf(int motion, int frame) const {
	return g->_sceneObjectMotionsTable[motion].firstFrameIndex + frame;
}

SceneObject &MotionTest::addObject(const char *name, int motion, int frame, int x, int y, int flip, int state) {
	const int anim = g->_animationsCount - 1;
	SceneObject &so = g->_sceneObjectsTable[g->_sceneObjectsCount++];
	++g->_animationsTable[anim].objectsCount;
	memset(&so, 0, sizeof(so));
	snprintf(so.name, sizeof(so.name), "%s", name);
	so.x = so.xPrev = so.xInit = (int16)x;
	so.y = so.yPrev = so.yInit = (int16)y;
	so.z = so.zPrev = so.zInit = 10;
	so.flip = so.flipPrev = so.flipInit = (int16)flip;
	so.motionInit = g->_animationsTable[anim].firstMotionIndex;
	// The motion argument counts across the whole table, whereas motionNum counts from the
	// animation's first motion: motion 3 in an animation starting at 2 is stored as 1.
	so.motionNum = (int16)(motion - so.motionInit);
	so.motionNum1 = so.motionNum2 = (int16)motion;
	so.motionFrameNum = (int16)frame;
	so.frameNum = so.frameNumPrev = (int16)frameOf(motion, frame);
	so.state = so.statePrev = (int16)state;
	return so;
}

void MotionTest::setScript(const ScriptWords &words) {
	// The words are copied into the fixture because the game keeps a bare pointer to them, and the
	// argument is often a temporary.
	_script = words.bytes;
	g->_objectScript.data = _script.data();
	g->_objectScript.dataOffset = 0;
	g->_objectScript.dataEnd = (int)_script.size();
}

void MotionTest::enableDrawing() {
	g->allocateTables();
	memset(g->_bitmapBuffer0, 0, kBitmapBufferDefaultSize);
	memset(g->_bitmapBuffer2, 0, kBitmapBufferDefaultSize);
	SceneBitmap view = { kGameScreenWidth - 1, kGameScreenHeight - 1, kGameScreenWidth, g->_bitmapBuffer2 };
	g->_bitmapBuffer1 = view;
	view.bits = g->_bitmapBuffer0 + kOffsetBitmapBits;
	g->_bitmapBuffer3 = view;
	g->_sceneNumber = -1000;
	stub.init("motion", kGameScreenWidth, kGameScreenHeight);
	uint8 pal[256 * 4] = {};
	for (int i = 0; i < 256; ++i) {
		pal[i * 4 + 2] = (uint8)i; // red = index
	}
	stub.setPalette(pal, 256);
}

// Gives the palette index at a screen position: enableDrawing made each colour's red equal to its
// index, and red sits above the low 16 bits of the pixel.
int MotionTest::shown(int x, int y) {
	return (int)(stub.currentPicture().pixel(x, y) >> 16);
}

// Passes when f fails a check with exactly this text and the error output holds that text followed
// by the detail line, or nothing more when detail is null.
void MotionTest::expectCheck(const std::function<void()> &f, const char *text, const char *detail) {
	testing::internal::CaptureStderr();
	const char *failed = nullptr;
	try {
		f();
	} catch (const CheckFailure &c) {
		failed = c.text;
	}
	const std::string err = testing::internal::GetCapturedStderr();
	ASSERT_NE(failed, nullptr) << "no check failed, expected " << text;
	EXPECT_STREQ(failed, text);
	EXPECT_EQ(err, std::string("ERROR: ") + text + "!\n" + (detail ? std::string(detail) + "\n" : ""));
}

std::string MotionTest::traceOf(const std::function<void()> &f) {
	const uint16 saved = g_debugMask;
	g_debugMask = DBG_GAME;
	testing::internal::CaptureStdout();
	try {
		f();
	} catch (...) {
		// The mask and the capture are undone before the exception goes on, since a capture left
		// open would break the next one.
		g_debugMask = saved;
		testing::internal::GetCapturedStdout();
		throw;
	}
	g_debugMask = saved;
	return testing::internal::GetCapturedStdout();
}
