// qxrun: the engine on a data directory without a display or a sound device.
// A virtual clock paces the ticks, an input script plays the buttons, chosen
// frames are written as PNG files, and the last tick is summarised on exit.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "audio_output.h"
#include "engine/game.h"
#include "input_script.h"
#include "runner_stub.h"
#include "startup/main_options.h"
#include "support/headless_stub.h"

namespace {

const char *kRunnerUsage =
	"Usage: qxrun [OPTIONS]...\n"
	"Runs the game headless on a virtual clock; a tick is one shown frame.\n"
	"  --datapath=PATH        Path to data files (default 'DATA')\n"
	"  --savepath=PATH        Path to save files\n"
	"  --musicpath=PATH       Path to music files (default 'MUSIC')\n"
	"  --ticks=N              Quit after frame N (default 100)\n"
	"  --input=FILE           Input script: 'at <tick> press|release|tap <key>',\n"
	"                         'at <tick> click <x> <y> [left|right]', 'at <tick> move <x> <y>',\n"
	"                         'at <tick> quit'; '#' starts a comment\n"
	"  --monkey=SEED          Random play besides: keys but Escape, clicks, moves, saves\n"
	"                         and loads; the seed also seeds the game's own random\n"
	"                         numbers (unless --seed is given), so that a run plays again\n"
	"  --screenshots=T,T,...  Write the frames of these ticks as PNG files\n"
	"  --screenshot-dir=DIR   Directory of the PNG files tick-NNNN.png (default '.')\n"
	"  --full-size            Write the 640x480 picture, not the 320x240 device screen\n"
	"  --seed=N               Seed the random generator with N (0 to 65535) instead of the clock,\n"
	"                         so that runs, on any machine, give the same frames\n"
	"  --check-drawing        Draw every frame a second time the straightforward way and\n"
	"                         compare; the first difference ends the run with status 3\n"
	"  --summary=FILE         Write the summary of the last tick there, not on standard output\n"
	"  --audio=FILE           Write what the game played as a 16-bit stereo WAV file\n"
	"  --save-time=SECONDS    The clock of saves, as their pictures show it: SECONDS since 1970\n"
	"                         (UTC) when the run starts, going on with the virtual clock\n"
	"                         (default: the machine's clock)\n"
	"  --debug=CHANNELS       Trace channels: a number, or names joined by commas\n"
	"                         (info, game, opcodes, res, dialogue, mixer, win16; default info)\n"
	"  --strict               End with status 1 when the game printed any ERROR: line,\n"
	"                         though it ran to the end\n"
	"  --help                 Show this text\n"
	"A frame a film shows counts as a tick too.\n";

// What the command line asked for. The values here are the defaults; -1 in seed and saveTime lies
// outside what the options accept, so main can tell that they were not given.
struct RunnerOptions {
	int ticks = 100;
	std::string inputPath;
	bool monkey = false;
	unsigned monkeySeed = 0;
	std::set<int> screenshotTicks;
	std::string screenshotDir = ".";
	bool fullSize = false;
	bool checkDrawing = false;
	bool strict = false;
	std::string summaryPath;
	std::string audioPath;
	uint16 debugMask = DBG_INFO;
	long seed = -1; // the clock's, as the game takes it
	long long saveTime = -1; // the machine's clock
};

// The clock of saves when --save-time is given: its start and the stub whose
// virtual clock it follows.
long long g_saveTimeStart = 0;
// virtualSaveClock takes no arguments, so what it needs is kept at file level; main sets both
// before the game runs.
HeadlessStub *g_saveTimeStub = nullptr;

// The virtual clock counts milliseconds, hence the division: a start of 1000 and 2500 ms give
// 1002.
int64_t virtualSaveClock() {
	return g_saveTimeStart + (g_saveTimeStub ? g_saveTimeStub->getTimeStamp() / 1000 : 0);
}

bool parseNumber(const char *text, long lo, long hi, long *value) {
	char *end = nullptr;
	// Base 0 lets strtol read 0x10 as 16 and 010 as 8. end == text catches a text with no digits,
	// *end one with something behind them. *value is written on success alone, so a default in it
	// survives a failure.
	const long v = strtol(text, &end, 0);
	if (end == text || *end != 0 || v < lo || v > hi) {
		return false;
	}
	*value = v;
	return true;
}

bool parseTickList(const char *text, std::set<int> *ticks) {
	std::stringstream list(text);
	std::string item;
	// "3,7,7" gives two ticks, as the set drops the repeat. An empty item, as in "3,,7", is
	// refused by parseNumber, and an empty text leaves the set empty and fails at the end.
	while (std::getline(list, item, ',')) {
		long t = 0;
		if (!parseNumber(item.c_str(), 0, 1 << 30, &t)) {
			return false;
		}
		ticks->insert((int)t);
	}
	return !ticks->empty();
}

const char *const kChannelNames = "info, game, opcodes, res, dialogue, mixer, win16";

// False with *err naming the first unknown channel.
bool parseDebugChannels(const char *text, uint16 *mask, std::string *err) {
	long number = 0;
	// A number is tried first and taken as the whole mask; names are joined below, so "info,res"
	// gives DBG_INFO | DBG_RES. Mixing is not possible: a number within a list counts as an
	// unknown name.
	if (parseNumber(text, 0, 0xFFFF, &number)) {
		*mask = (uint16)number;
		return true;
	}
	static const struct {
		const char *name;
		uint16 bit;
	} kChannels[] = {
		{ "info", DBG_INFO }, { "game", DBG_GAME }, { "opcodes", DBG_OPCODES }, { "res", DBG_RES },
		{ "dialogue", DBG_DIALOGUE }, { "mixer", DBG_MIXER }, { "win16", DBG_WIN16 }
	};
	std::stringstream list(text);
	std::string item;
	uint16 result = 0;
	while (std::getline(list, item, ',')) {
		bool known = false;
		for (const auto &c : kChannels) {
			if (item == c.name) {
				result |= c.bit;
				known = true;
			}
		}
		if (!known) {
			*err = "--debug: unknown trace channel '" + item + "' (" + kChannelNames + ", or a number)";
			return false;
		}
	}
	// An empty text gives the loop no item and would otherwise pass as a mask of 0.
	if (text[0] == 0) {
		*err = std::string("--debug takes trace channels (") + kChannelNames + ", or a number)";
		return false;
	}
	*mask = result;
	return true;
}

std::string valueError(const char *option, const char *what, const char *value) {
	return std::string(option) + " takes " + what + ", not '" + value + "'";
}

// Takes the runner's own options out of argv; the rest are qx's path options.
// False with *err naming the option that is wrong.
bool parseRunnerOptions(int argc, char *argv[], RunnerOptions *ro, std::vector<char *> *rest, std::string *err) {
	rest->push_back(argv[0]);
	for (int i = 1; i < argc; ++i) {
		const char *arg = argv[i];
		const char *value = nullptr;
		long number = 0;
		if (parseOption(arg, "ticks=", &value)) {
			if (!parseNumber(value, 1, 1 << 30, &number)) {
				*err = valueError("--ticks", "a number of frames from 1", value);
				return false;
			}
			ro->ticks = (int)number;
		} else if (parseOption(arg, "input=", &value)) {
			ro->inputPath = value;
		} else if (parseOption(arg, "monkey=", &value)) {
			if (!parseNumber(value, 0, 1000000000, &number)) {
				*err = valueError("--monkey", "a seed from 0", value);
				return false;
			}
			ro->monkey = true;
			ro->monkeySeed = (unsigned)number;
		} else if (parseOption(arg, "screenshots=", &value)) {
			if (!parseTickList(value, &ro->screenshotTicks)) {
				*err = valueError("--screenshots", "ticks joined by commas", value);
				return false;
			}
		} else if (parseOption(arg, "screenshot-dir=", &value)) {
			ro->screenshotDir = value;
		} else if (parseOption(arg, "seed=", &value)) {
			if (!parseNumber(value, 0, 0xFFFF, &ro->seed)) {
				*err = valueError("--seed", "a number from 0 to 65535", value);
				return false;
			}
		} else if (parseOption(arg, "save-time=", &value)) {
			char *end = nullptr;
			// strtoll, because a long may have 32 bits; base 10, so a leading zero does not mean
			// octal as in parseNumber.
			const long long t = strtoll(value, &end, 10);
			if (end == value || *end != 0 || t < 0 || t > 253402300799LL) {
				*err = valueError("--save-time", "seconds since 1970, from 0", value);
				return false;
			}
			ro->saveTime = t;
		} else if (strncmp(arg, "--scale=", 8) == 0 || strcmp(arg, "--fullscreen") == 0) {
			*err = std::string(arg) + ": qxrun shows no window; its screen is the handheld's 400x240";
			return false;
		} else if (strcmp(arg, "--full-size") == 0) {
			ro->fullSize = true;
		} else if (strcmp(arg, "--check-drawing") == 0) {
			ro->checkDrawing = true;
		} else if (strcmp(arg, "--strict") == 0) {
			ro->strict = true;
		} else if (parseOption(arg, "summary=", &value)) {
			ro->summaryPath = value;
		} else if (parseOption(arg, "audio=", &value)) {
			ro->audioPath = value;
		} else if (parseOption(arg, "debug=", &value)) {
			if (!parseDebugChannels(value, &ro->debugMask, err)) {
				return false;
			}
		} else {
			// Each remaining option is tried alone with a throwaway result, so that the message
			// can name the one that is wrong; main parses the collected ones again for their
			// values.
			char *one[2] = { argv[0], argv[i] };
			MainOptions unused;
			if (!parseMainOptions(2, one, &unused)) {
				*err = std::string("unknown option '") + arg + "'";
				return false;
			}
			rest->push_back(argv[i]);
		}
	}
	return true;
}

bool readFile(const std::string &path, std::string *text) {
	std::ifstream in(path, std::ios::binary);
	if (!in) {
		return false;
	}
	text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	return true;
}

// Which object slots have been active since their scene was entered: an
// inactive object that never was still holds the position and motion of the
// slot's occupant in an earlier scene, which says nothing of it.
class PlacedObjects {
public:
	void update(const Game &g) {
		// A change of either the scene's name or its number counts as a new scene and forgets the
		// marks.
		if (_scene != g._currentSceneScn || _sceneNumber != g._sceneNumber) {
			_scene = g._currentSceneScn;
			_sceneNumber = g._sceneNumber;
			std::fill(_placed, _placed + Game::NUM_SCENE_OBJECTS, false);
		}
		for (int i = 0; i < g._sceneObjectsCount && i < Game::NUM_SCENE_OBJECTS; ++i) {
			// Once set, a mark stays for the scene, so an object that was active and then switched
			// off still has its position printed.
			_placed[i] = _placed[i] || g._sceneObjectsTable[i].state != 0;
		}
	}
	bool placed(int i) const { return i >= 0 && i < Game::NUM_SCENE_OBJECTS && _placed[i]; }

private:
	std::string _scene;
	int _sceneNumber = -1;
	bool _placed[Game::NUM_SCENE_OBJECTS] = {};
};

// What the scene tables hold at the end of a tick. filmFrame: the frame a
// playing film showed in this tick, 0 for a tick of the game itself.
std::string summarise(const Game &g, const PlacedObjects &placed, int tick, uint32 time, int filmFrame) {
	// Built anew for each shown frame, since main keeps the latest text alone and cannot know
	// which frame will be the last.
	std::ostringstream s;
	s << "summary\n";
	s << "tick " << tick << "\n";
	s << "time " << time << "\n";
	if (filmFrame) {
		s << "film frame " << filmFrame << "\n";
	}
	s << "scene '" << g._currentSceneScn << "' number " << g._sceneNumber << "\n";
	s << "background '" << g._currentSceneWgp << "'\n";
	s << "data state " << g._loadDataState << "\n";
	s << "game over " << (g._gameOver ? 1 : 0) << "\n";
	s << "animations " << g._animationsCount << "\n";
	for (int i = 0; i < g._animationsCount; ++i) {
		const SceneAnimation &sa = g._animationsTable[i];
		// "objects 4+3" means three objects from index 4.
		s << "animation " << i << " '" << sa.name << "' objects " << sa.firstObjectIndex << "+" << sa.objectsCount
		  << " motions " << sa.firstMotionIndex << "+" << sa.motionsCount << " script " << sa.scriptSize << "\n";
	}
	s << "objects " << g._sceneObjectsCount << "\n";
	for (int i = 0; i < g._sceneObjectsCount; ++i) {
		const SceneObject &so = g._sceneObjectsTable[i];
		s << "object " << i << " '" << so.name << "' class '" << so.className << "'" << " state " << so.state;
		// Position and motion are shown for an object that is active or was in this scene; the
		// others' would be leftovers. The initial values after it are printed in either case.
		if (so.state != 0 || placed.placed(i)) {
			s << " x " << so.x << " y " << so.y << " z " << so.z << " flip " << so.flip << " motion " << so.motionNum2
			  << " frame " << so.frameNum;
		} else {
			s << " not placed yet";
		}
		s << " init " << so.xInit << " " << so.yInit << " depth " << so.zInit << " mirror " << so.flipInit
		  << " move " << so.motionNum << " cel " << so.motionFrameNum << " mode " << so.mode << "\n";
	}
	s << "bag " << g._bagObjectsCount << " action " << g._currentBagAction << " object " << g._currentBagObject << "\n";
	for (int i = 0; i < g._bagObjectsCount; ++i) {
		s << "bag object " << i << " '" << g._bagObjectsTable[i].name << "'\n";
	}
	s << "life bar " << (g._lifeBarDisplayed ? 1 : 0) << "\n";
	// Box groups as the scripts count them, from 0 (scene files count from 1).
	int boxes = 0;
	for (int i = 0; i < Game::NUM_BOXES; ++i) {
		boxes += g._boxesCountTable[i];
	}
	s << "boxes " << boxes << "\n";
	for (int i = 0; i < Game::NUM_BOXES; ++i) {
		for (int j = 0; j < g._boxesCountTable[i] && j < 10; ++j) {
			const Box &b = g._boxesTable[i][j];
			// The cast makes state print as a number even if its type is a character type.
			s << "box " << i << " " << j << " state " << (int)b.state << " from " << b.x1 << " " << b.y1 << " to " << b.x2
			  << " " << b.y2 << " z " << b.z << " mask " << b.startColor << " " << b.endColor << "\n";
		}
	}
	// Only the variables that are set: a new game holds 310 zeros.
	s << "vars";
	for (int i = 0; i < Game::NUM_VARS; ++i) {
		if (g._varsTable[i] != 0) {
			s << " " << i << "=" << g._varsTable[i];
		}
	}
	s << "\n";
	return s.str();
}

void scheduleEvent(HeadlessStub &stub, const InputEvent &ev) {
	// Events are stamped with the virtual time of this moment, because the stub schedules by time
	// while InputEvent counts ticks.
	const uint32 now = stub.getTimeStamp();
	switch (ev.kind) {
	case InputEvent::kPress:
	case InputEvent::kRelease:
		stub.scheduleKey(now, ev.code, ev.kind == InputEvent::kPress);
		break;
	case InputEvent::kButtonPress:
	case InputEvent::kButtonRelease:
		stub.scheduleMouseButton(now, ev.code, ev.kind == InputEvent::kButtonPress, ev.x, ev.y);
		break;
	case InputEvent::kMove:
		stub.scheduleMouseMotion(now, ev.x, ev.y);
		break;
	case InputEvent::kQuit:
		stub.scheduleQuit(now);
		break;
	}
}

// events is ordered by tick (stable_sort keeps a tick's events in script order).
void scheduleTick(HeadlessStub &stub, const std::vector<InputEvent> &events, int tick) {
	const auto byTick = [](const InputEvent &ev, int t) { return ev.tick < t; };
	// The binary search needs the sort done in main; it finds the tick's first event and the loop
	// ends at the next tick's.
	for (auto it = std::lower_bound(events.begin(), events.end(), tick, byTick); it != events.end() && it->tick == tick; ++it) {
		scheduleEvent(stub, *it);
	}
}

std::string screenshotPath(const std::string &dir, int tick) {
	char name[32];
	// Pads to four digits and grows beyond: 7 gives tick-0007.png, 12345 gives tick-12345.png.
	// Even ten digits fit the 32 bytes.
	snprintf(name, sizeof(name), "tick-%04d.png", tick);
	return dir + "/" + name;
}

} // namespace

// Reads the options and the input, sets up sound, stub and game, and then lets mainLoop run; from
// there on the hooks below do the work at each shown frame. Exit status: 0 done, 1 a failed check
// or --strict, 2 a wrong command line or a file that could not be read or written, 3 a difference
// in drawing. The first failure found keeps its status.
int main(int argc, char *argv[]) {
	RunnerOptions ro;
	std::vector<char *> rest;
	MainOptions options;
	// --help wins over wrong options, as it is looked for before they are parsed.
	for (int i = 1; i < argc; ++i) {
		if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
			fputs(kRunnerUsage, stdout);
			return 0;
		}
	}
	std::string optionError;
	if (!parseRunnerOptions(argc, argv, &ro, &rest, &optionError) ||
		!parseMainOptions((int)rest.size(), rest.data(), &options)) {
		fprintf(stderr, "qxrun: %s\n'qxrun --help' lists the options\n", optionError.c_str());
		return 2;
	}
	// Made before the run, so an unusable directory shows at once and not at the first picture; an
	// existing directory is no error.
	if (!ro.screenshotTicks.empty()) {
		std::error_code ec;
		std::filesystem::create_directories(ro.screenshotDir, ec);
		if (ec) {
			fprintf(stderr, "qxrun: cannot create the screenshot directory '%s': %s\n", ro.screenshotDir.c_str(),
				ec.message().c_str());
			return 2;
		}
	}
	std::vector<InputEvent> events;
	if (!ro.inputPath.empty()) {
		std::string text, err;
		if (!readFile(ro.inputPath, &text)) {
			fprintf(stderr, "qxrun: cannot read input script '%s'\n", ro.inputPath.c_str());
			return 2;
		}
		if (!parseInputScript(text, &events, &err)) {
			fprintf(stderr, "qxrun: %s: %s\n", ro.inputPath.c_str(), err.c_str());
			return 2;
		}
	}
	if (ro.monkey) {
		const std::vector<InputEvent> monkey = monkeyEvents(ro.monkeySeed, ro.ticks);
		events.insert(events.end(), monkey.begin(), monkey.end());
	}
	// Pushed last, so that the stable sort puts it behind the other events of the last tick.
	events.push_back(InputEvent{ ro.ticks, InputEvent::kQuit, 0, 0, 0 });
	// The lists are not in tick order: "at 5 tap lalt" followed by "at 5 press right" gives 5, 6,
	// 5. Sorting makes it 5, 5, 6 for scheduleTick, and stability keeps a press ahead of a release
	// of the same tick.
	std::stable_sort(events.begin(), events.end(), [](const InputEvent &a, const InputEvent &b) { return a.tick < b.tick; });
	g_debugMask = ro.debugMask;

	AudioOutput audio;
	if (!ro.audioPath.empty() && !audio.openWav(ro.audioPath)) {
		fprintf(stderr, "qxrun: cannot write audio '%s'\n", ro.audioPath.c_str());
		return 2;
	}
	// audio is declared before the stub, which is given a pointer to it, and so outlives it.
	RunnerStub stub;
	stub.setAudioOutput(&audio);
	if (ro.checkDrawing) {
		stub.checkDrawingAgainstReference();
	}
	Game *g = new Game(&stub, options.dataPath, options.savePath, options.musicPath);
	if (ro.saveTime >= 0) {
		g_saveTimeStart = ro.saveTime;
		g_saveTimeStub = &stub;
		g->_saveClock = virtualSaveClock;
	}
	// --seed goes first; otherwise the monkey's seed is used, cut to 16 bits: 70000 becomes 4464.
	// With neither, the generator is left as the game set it up.
	if (ro.seed >= 0) {
		g->_rnd.setSeed((uint16)ro.seed);
	} else if (ro.monkey) {
		g->_rnd.setSeed((uint16)ro.monkeySeed);
	}
	std::string summary = "summary\ntick 0\nno frame was shown\n";
	PlacedObjects placed;
	bool screenshotsWritten = true;
	int frame = 0;
	// The shared end of a game tick and a film frame. The order matters: the number goes up first,
	// update must see the tables before summarise asks for the marks, and the events of tick N are
	// scheduled last, after frame N is recorded, so they act on the next one.
	auto frameShown = [&](const RgbImage &image, int filmFrame) {
		++frame;
		placed.update(*g);
		summary = summarise(*g, placed, frame, stub.getTimeStamp(), filmFrame);
		if (ro.screenshotTicks.count(frame)) {
			// &= remembers a failure without ending the run; the status is set afterwards.
			screenshotsWritten &= writePngRgb(screenshotPath(ro.screenshotDir, frame), image);
		}
		scheduleTick(stub, events, frame);
	};
	// Runs inside updateScreen, at the end of a tick: its scripts have run and
	// the tables hold what the tick left.
	stub.setUpdateHook([&](HeadlessStub &s, int) {
		// The tick's sound is mixed as the device would have played it
		// meanwhile, so that sounds end and the game sees them end.
		audio.advance(s, AudioOutput::kTickMs);
		// frameShown has not counted this frame yet, hence the + 1: with frame at 9 the tick is
		// 10. The picture is made only when it will be written; otherwise an empty one is passed,
		// and frameShown does not look at it.
		const bool wanted = ro.screenshotTicks.count(frame + 1) != 0;
		frameShown(!wanted ? RgbImage() : ro.fullSize ? s.presentedPicture() : s.deviceImage(), 0);
	});
	// A film's frames are shown ticks too: screenshots, input and the last
	// tick count them, and its sound plays while it waits.
	stub.setFilmFrameHook([&](RunnerStub &s, int filmFrame) {
		// The film's picture is doubled for --full-size. filmFrame goes on to the summary, which
		// leaves its line out when it is 0.
		const bool wanted = ro.screenshotTicks.count(frame + 1) != 0;
		frameShown(!wanted ? RgbImage() : ro.fullSize ? doubledImage(s.filmScreen()) : s.filmScreen(), filmFrame);
	});
	// The hooks start with frame 1, so the events of tick 0 have to be scheduled before the loop.
	scheduleTick(stub, events, 0);

	int status = 0;
	try {
		g->mainLoop();
	} catch (const CheckFailure &) {
		// Reported already; the game has torn itself down.
		status = 1;
	}
	// The game goes before the stub, whose address it was given.
	delete g;
	stub.destroy();

	// The summary is written after a failed check as well and then shows the last frame recorded.
	if (ro.summaryPath.empty()) {
		fputs(summary.c_str(), stdout);
	} else {
		std::ofstream out(ro.summaryPath, std::ios::binary);
		out << summary;
		if (!out) {
			fprintf(stderr, "qxrun: cannot write summary '%s'\n", ro.summaryPath.c_str());
			status = status ? status : 2;
		}
	}
	if (!stub.drawingMismatch().empty()) {
		fprintf(stderr, "qxrun: %s\n", stub.drawingMismatch().c_str());
		status = status ? status : 3;
	}
	if (!screenshotsWritten && status == 0) {
		status = 2;
	}
	// The WAV header is completed here, when the game is gone and no more sound is pulled.
	if (!audio.closeWav()) {
		fprintf(stderr, "qxrun: cannot write audio '%s'\n", ro.audioPath.c_str());
		status = status ? status : 2;
	}
	// Last, and only when nothing else failed, so that --strict never hides another status.
	if (ro.strict && errorCount() != 0 && status == 0) {
		fprintf(stderr, "qxrun: --strict: the game printed %u ERROR: %s\n", (unsigned)errorCount(), errorCount() == 1 ? "line" : "lines");
		status = 1;
	}
	return status;
}
