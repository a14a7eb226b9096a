// Fixtures of the dialogue tests: a data directory with a scene picture, the
// portrait frame, three portrait sprite sets and a DLG file, a Game on the
// headless platform with its mixer open, a hook that pulls one tick of
// sound at every screen update and plays scripted input, and the expected
// screen composed independently from the images and the font table.
#ifndef QX_TEST_DIALOGUE_FIXTURES_H
#define QX_TEST_DIALOGUE_FIXTURES_H

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "engine/game.h"
#include "kit/kit.h"
#include "support/headless_stub.h"

enum {
	// The palette entries holding the two text colours exactly.
	kSelectedIndex = 250,
	kUnselectedIndex = 251,
	kFrameW = 100,
	kFrameH = 120,
	kFrameTop = (480 - kFrameH) / 2,
	// One tick of sound at the mixer's rate.
	kTickFrames = 22050 / 20
};

// The scene picture's palette index at (x, y): 1 to 64.
int sceneColour(int x, int y);
// The scene picture as a WGP file of w x h pixels: sceneColour at every
// pixel, and the two text colours in the palette.
std::vector<uint8> sceneWgpOfSize(int w, int h);
// An image whose pixels run through `count` palette indexes from `first`,
// so that a flipped or shifted copy shows.
kit::Image patternImage(int w, int h, int first, int count, int seed = 0);
// A 16-bit PCM WAV file at 22050 Hz: a tone of `ms` milliseconds.
std::vector<uint8> speechWav(int ms, int channels = 1);

// One screen update of the dialogue as the hook saw it.
struct DialogueUpdate {
	int speechIndex;
	int choiceSelected;
	int choiceCounter;
	int spriteIndex;
	int portraitFrame[3];
	// Loudness of the tick of sound pulled right after the update.
	double rms;
};

// What a test expects on screen: the portrait shown and its frame, and the
// lines of text from the top of the text area.
struct ExpectedLine {
	std::string text;
	bool highlighted;
};

struct ExpectedScreen {
	int portrait = 1;
	int frame = 0;
	std::vector<ExpectedLine> lines;
	// The scene behind, as palette indexes top-down; empty: the plain picture.
	std::vector<uint8> scene;
};

// The headless platform, counting the rectangles each update presents.
class DialogueStub : public HeadlessStub {
public:
	std::vector<int> presentedRects;
	void updateScreen() override {
		presentedRects.push_back(dirtyRectCount());
		HeadlessStub::updateScreen();
	}
};

class DialogueTest : public testing::Test {
public:
	std::string root;
	std::string data;
	DialogueStub stub;
	std::unique_ptr<Game> game;
	Game *g = nullptr;

	// The request, as the dialogue operator leaves it.
	std::string dialogFile = "..\\dlg\\talk.dlg";
	std::string dialogId = "intro";
	std::string sprite1 = "..\\wgp\\left.spr";
	std::string sprite2 = "..\\wgp\\right.spr";

	// The portrait images written by SetUp: one motion each, plus a second
	// motion the screen must not read.
	std::vector<kit::Image> portraits[3];
	kit::Image frameImage;

	std::vector<DialogueUpdate> updates;
	// Pictures presented at the updates named in keepPictures.
	std::map<int, RgbImage> pictures;
	std::vector<int> keepPictures;
	// Run right after update n (1 for the first), before the dialogue goes on.
	std::map<int, std::function<void()>> actions;
	// Updates after which the test gives up and raises the quit flag.
	int maxUpdates = 200;

	void SetUp() override;
	void TearDown() override;

	// Writes a data file by its game name; the Game must not exist yet.
	void write(const std::string &gameName, const std::vector<uint8> &bytes);
	void writeText(const std::string &gameName, const std::string &text);
	// The DLG text, with "\n" written as CR LF.
	void writeDlg(const std::string &text);
	void writeSprite(const std::string &gameName, const std::vector<kit::Image> &frames);

	// Makes the Game over the data directory as written, with a scene
	// picture loaded, its palette set, the mixer open and the request set.
	void start();
	void runDialogue();

	// Scripted input through the platform's key events, pressed now and released a moment later.
	void tap(int sym);
	void pressEscape() { stub._pi.escape = true; }

	RgbImage expected(const ExpectedScreen &e) const;
	// Compares a kept picture with the expectation; PNGs are saved on failure.
	void expectPicture(int update, const ExpectedScreen &e, const std::string &name);
	// Text area left edge and width for a portrait shown.
	static int textLeft(int portrait);
	static int textWidth() { return 617 - kFrameW; }
};

// The text captured on standard error while fn runs.
std::string stderrOf(const std::function<void()> &fn);

// Keeps the trace mask of the test and puts the previous one back.
struct DebugMaskScope {
	uint16 saved;
	explicit DebugMaskScope(uint16 mask) : saved(g_debugMask) { g_debugMask = mask; }
	~DebugMaskScope() { g_debugMask = saved; }
};

#endif // QX_TEST_DIALOGUE_FIXTURES_H
