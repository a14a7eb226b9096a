/*
 * Lays down the files of a conversation, runs it on the headless platform and composes the screen
 * it should show. SetUp() writes the pictures to a temporary directory; a test adds its DLG and
 * sounds, and start() then makes the Game, after which write() refuses. During runDialogue() the
 * update hook records state, sound and kept pictures, then plays the test's action for that
 * update. expected() paints from the source images the fixture still holds, through the stub's
 * palette, and expectPicture() compares the two.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include "dialogue_fixtures.h"
#include "audio/mixer.h"

namespace fs = std::filesystem;

// Blocks of 16 x 16 pixels share an index: (32, 16) gives (2 + 3) % 64 + 1 = 6. The + 1 keeps
// index 0 out of the scene.
int sceneColour(int x, int y) {
	return (x / 16 + 3 * (y / 16)) % 64 + 1;
}

kit::Image patternImage(int w, int h, int first, int count, int seed) {
	kit::Image img;
	img.w = w;
	img.h = h;
	img.pixels.resize((size_t)w * h);
	for (int y = 0; y < h; ++y) {
		for (int x = 0; x < w; ++x) {
			// Blocks of 3 x 3 pixels share an index, and a seed moves the run by 7: first 130,
			// count 20 and seed 1 start at 137. first + count must not pass 256, or the cast
			// wraps.
			img.pixels[(size_t)y * w + x] = (uint8)(first + (x / 3 + 2 * (y / 3) + 7 * seed) % count);
		}
	}
	return img;
}

std::vector<uint8> speechWav(int ms, int channels) {
	const int rate = 22050;
	// 100 ms give 2205 frames; a fraction of a frame is dropped.
	const int frames = rate * ms / 1000;
	const int bytes = frames * channels * 2;
	kit::ByteWriter w;
	w.append((const uint8 *)"RIFF", 4);
	w.u32(36 + bytes);
	w.append((const uint8 *)"WAVEfmt ", 8);
	w.u32(16);
	w.u16(1);
	w.u16(channels);
	w.u32(rate);
	w.u32(rate * channels * 2);
	w.u16(channels * 2);
	w.u16(16);
	w.append((const uint8 *)"data", 4);
	w.u32(bytes);
	for (int i = 0; i < frames; ++i) {
		for (int c = 0; c < channels; ++c) {
			w.s16((int)(8000 * std::sin(i * 2 * 3.14159265358979 * 440 / rate)));
		}
	}
	return w.bytes;
}

std::vector<uint8> sceneWgpOfSize(int w, int h) {
	kit::Picture pic;
	pic.w = w;
	pic.h = h;
	for (int i = 1; i < 256; ++i) {
		pic.palette[i].r = (uint8)i;
		pic.palette[i].g = (uint8)(i * 7);
		pic.palette[i].b = (uint8)(255 - i);
	}
	// Set after the ramp, which would overwrite them. Both indexes lie above those of the scene
	// and of the images SetUp() makes, so changing them leaves those pictures alone.
	pic.palette[kSelectedIndex] = kit::Color{ 255, 246, 202 };
	pic.palette[kUnselectedIndex] = kit::Color{ 250, 198, 109 };
	pic.pixels.resize((size_t)pic.w * pic.h);
	for (int y = 0; y < pic.h; ++y) {
		for (int x = 0; x < pic.w; ++x) {
			pic.pixels[(size_t)y * pic.w + x] = (uint8)sceneColour(x, y);
		}
	}
	return kit::writeWgp(pic);
}

// Packing the picture is the slow part of the set-up: it is done once.
static const std::vector<uint8> &sceneWgp() {
	static const std::vector<uint8> wgp = sceneWgpOfSize(kGameScreenWidth, kGameScreenHeight);
	return wgp;
}

void DialogueTest::SetUp() {
	std::string templ = (fs::temp_directory_path() / "qxdialogue-XXXXXX").string();
	ASSERT_NE(mkdtemp(&templ[0]), nullptr);
	// mkdtemp writes the final name over the X's in place, so root is taken from templ after the
	// call.
	root = templ;
	data = root + "/data";
	writeText("_01.SCN", "End\r\n");
	write("..\\wgp\\scene.wgp", sceneWgp());
	frameImage = patternImage(kFrameW, kFrameH, 100, 30);
	write("..\\wgp\\frame.spr", kit::writePackedImage(frameImage));
	// The index runs do not overlap (frame 100 to 129, then 130 to 149, 160 to 179 and 190 to 209)
	// and the sizes differ, so a wrong portrait shows. The seed tells the frames of one portrait
	// apart.
	portraits[0] = { patternImage(60, 80, 130, 20, 0), patternImage(60, 80, 130, 20, 1) };
	portraits[1] = { patternImage(50, 70, 160, 20, 0), patternImage(50, 70, 160, 20, 1) };
	portraits[2] = { patternImage(70, 90, 190, 20, 0), patternImage(70, 90, 190, 20, 1), patternImage(70, 90, 190, 20, 2) };
	writeSprite(sprite1, portraits[0]);
	writeSprite(sprite2, portraits[1]);
	writeSprite("..\\wgp\\kiss.spr", portraits[2]);
}

void DialogueTest::TearDown() {
	// A test may end without start(). The Game goes before the stub it points to, and its reset
	// lets write() work again when a test calls TearDown() and SetUp() itself.
	if (game) {
		game->freeSceneTables();
		game->deallocateTables();
		game->_mixer->close();
		game.reset();
	}
	stub.destroy();
	std::error_code ec;
	fs::remove_all(root, ec);
}

void DialogueTest::write(const std::string &gameName, const std::vector<uint8> &bytes) {
	// A failed ASSERT leaves this function alone; the caller goes on.
	ASSERT_FALSE(game) << "the data directory is listed when the Game is made";
	ASSERT_TRUE(kit::saveBytes(kit::dataPath(data, gameName), bytes));
}

void DialogueTest::writeText(const std::string &gameName, const std::string &text) {
	write(gameName, std::vector<uint8>(text.begin(), text.end()));
}

void DialogueTest::writeDlg(const std::string &text) {
	std::string crlf;
	for (char c : text) {
		if (c == '\n') {
			crlf += '\r';
		}
		crlf += c;
	}
	writeText(dialogFile, crlf);
}

void DialogueTest::writeSprite(const std::string &gameName, const std::vector<kit::Image> &frames) {
	kit::Motion first;
	for (size_t i = 0; i < frames.size(); ++i) {
		kit::Frame f;
		f.image = frames[i];
		// The frames link in a ring: three give 1, 2, 0, and a single one links to itself.
		f.nextFrame = (int16_t)((i + 1) % frames.size());
		first.frames.push_back(f);
	}
	// A second motion that the screen never reads.
	kit::Motion second;
	kit::Frame other;
	other.image = kit::solidImage(8, 8, 1);
	second.frames.push_back(other);
	kit::SpriteSet set;
	set.motions = { first, second };
	write(gameName, kit::writeSpr(set));
}

void DialogueTest::start() {
	game.reset(new Game(&stub, data.c_str(), root.c_str(), root.c_str()));
	g = game.get();
	stub.init("dialogue", kGameScreenWidth, kGameScreenHeight);
	g->allocateTables();
	g->restart();
	g->loadWGP("..\\wgp\\scene.wgp");
	g->setupScreenPalette(g->_bitmapBuffer0 + kOffsetBitmapPalette);
	g->_mixer->open();
	// The Game gets pointers into the fixture's strings, so these are set before start() and left
	// unchanged until the conversation is over.
	g->_scriptDialogId = dialogId.c_str();
	g->_scriptDialogFileName = dialogFile.c_str();
	g->_scriptDialogSprite1 = sprite1.c_str();
	g->_scriptDialogSprite2 = sprite2.c_str();
	stub.setUpdateHook([this](HeadlessStub &s, int) {
		// Filled before the action below runs, so the record holds nothing that the action
		// changed.
		DialogueUpdate u;
		u.speechIndex = g->_dialogueSpeechIndex;
		u.choiceSelected = g->_dialogueChoiceSelected;
		u.choiceCounter = g->_dialogueChoiceCounter;
		u.spriteIndex = g->_dialogueSpriteIndex;
		for (int i = 0; i < 3; ++i) {
			u.portraitFrame[i] = g->_dialogueSpriteCurrentFrameTable[i];
		}
		// Sound advances by 1102 frames an update, whatever real time passes, which ties the
		// length of a speech to a number of updates.
		const std::vector<int16> sound = s.pullAudio(kTickFrames);
		double sum = 0;
		for (int16 v : sound) {
			sum += (double)v * v;
		}
		u.rms = std::sqrt(sum / sound.size());
		updates.push_back(u);
		// Counted per conversation: a test may run several on one platform.
		const int n = (int)updates.size();
		for (int keep : keepPictures) {
			if (keep == n) {
				pictures[n] = s.presentedPicture();
			}
		}
		auto action = actions.find(n);
		if (action != actions.end()) {
			action->second();
		}
		if (n >= maxUpdates) {
			s._quit = true;
		}
	});
}

void DialogueTest::runDialogue() {
	g->handleDialogue();
}

void DialogueTest::tap(int sym) {
	const uint32 now = stub.getTimeStamp();
	stub.scheduleKeyTap(now, now + 1, sym);
}

int DialogueTest::textLeft(int portrait) {
	// With portrait 0 the frame covers columns 13 to 112 and the text starts 10 further on, at
	// 123. With portrait 1 it starts at 10 and ends where the frame begins, at 10 + 517 = 527.
	return (portrait == 0) ? kFrameW + 23 : (portrait == 1) ? 10 : 0;
}

static uint32 darker(uint32 rgb) {
	// Each channel is halved by itself, so no bit slips into its neighbour: 0x0101FF becomes
	// 0x00007F.
	return (((rgb >> 16) & 0xFF) >> 1) << 16 | (((rgb >> 8) & 0xFF) >> 1) << 8 | ((rgb & 0xFF) >> 1);
}

static void paste(RgbImage &img, const kit::Image &src, int x0, int y0, const HeadlessStub &stub) {
	for (int y = 0; y < src.h; ++y) {
		for (int x = 0; x < src.w; ++x) {
			const int px = x0 + x;
			const int py = y0 + y;
			if (px >= 0 && px < img.w && py >= 0 && py < img.h) {
				img.setPixel(px, py, stub.paletteEntry(src.at(x, y)));
			}
		}
	}
}

RgbImage DialogueTest::expected(const ExpectedScreen &e) const {
	RgbImage img(kGameScreenWidth, kGameScreenHeight);
	for (int y = 0; y < img.h; ++y) {
		for (int x = 0; x < img.w; ++x) {
			const int c = e.scene.empty() ? sceneColour(x, y) : e.scene[(size_t)y * img.w + x];
			img.setPixel(x, y, darker(stub.paletteEntry(c)));
		}
	}
	const int frameLeft = (e.portrait == 0) ? 13 : (e.portrait == 1) ? 627 - kFrameW : (640 - kFrameW) / 2;
	paste(img, frameImage, frameLeft, kFrameTop, stub);
	const kit::Image &p = portraits[e.portrait][e.frame];
	// Centred in the frame: a 60 x 80 portrait in 100 x 120 is set in by 20 both ways.
	paste(img, p, frameLeft + (kFrameW - p.w) / 2, kFrameTop + (kFrameH - p.h) / 2, stub);
	// Portrait 2 is shown without text, so e.lines is ignored.
	if (e.portrait == 2) {
		return img;
	}
	const int left = textLeft(e.portrait);
	for (size_t i = 0; i < e.lines.size(); ++i) {
		const uint32 colour = stub.paletteEntry(e.lines[i].highlighted ? kSelectedIndex : kUnselectedIndex);
		const int top = 10 + 32 * (int)i;
		int pen = 0;
		for (unsigned char c : e.lines[i].text) {
			for (int row = 0; row < 16; ++row) {
				for (int col = 0; col < 16; ++col) {
					// Bit 0 of a font row is its leftmost column.
					if ((Game::_fontData[c * 16 + row] >> col) & 1) {
						// A font pixel becomes a 2 x 2 block: bit 0 of k steps right, bit 1 steps
						// down.
						for (int k = 0; k < 4; ++k) {
							const int px = left + 2 * (pen + col) + (k & 1);
							const int py = top + 2 * row + (k >> 1);
							if (px < left + textWidth() && py < 470) {
								img.setPixel(px, py, colour);
							}
						}
					}
				}
			}
			// pen counts font pixels, doubled when drawn: a width of 7 moves the next letter 16
			// screen pixels.
			pen += Game::_fontCharWidth[c] + 1;
		}
	}
	return img;
}

void DialogueTest::expectPicture(int update, const ExpectedScreen &e, const std::string &name) {
	auto it = pictures.find(update);
	ASSERT_NE(it, pictures.end()) << "update " << update << " was not kept or did not happen";
	std::string report;
	EXPECT_TRUE(compareImages(expected(e), it->second, "dialogue-" + name, &report)) << report;
}

std::string stderrOf(const std::function<void()> &fn) {
	// Captures do not nest, and a throw out of fn would leave this one open, so callers catch
	// expected throws inside fn.
	testing::internal::CaptureStderr();
	fn();
	return testing::internal::GetCapturedStderr();
}
