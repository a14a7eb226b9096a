#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <strings.h>
#include <vector>

#include "check.h"
#include "audio/mixer.h"
#include "engine/game.h"
#include "kit/script_asm.h"
#include "kit/source.h"
#include "screens/dialogue_local.h"
#include "script/opcode_layout.h"
#include "startup/str.h"
#include "support/headless_stub.h"

namespace kit {

namespace {

// Script opcodes whose operands name things the check follows.
enum {
	kOpPlaySound = 20000,
	kOpPlaySoundStrict = 20010,
	kOpDialogue = 25000,
	kOpGotoScene = 30000,
	kOpGotoSceneKeepBoxes = 30010
};

const char *const kClosingAnimation = "..\\wgp\\kiss.spr";

// The room the dialogue screen keeps for the unpacked portrait frame and for
// one unpacked portrait frame, image header included.
enum {
	kDialogueFrameCapacity = 25000,
	kDialoguePortraitCapacity = 40535
};

// A place whose text is known before the report.
class FixedPlace : public ReportPlace {
public:
	explicit FixedPlace(const std::string &text) : _text(text) {}
	void describe(char *buf, int size) const override { snprintf(buf, size, "%s", _text.c_str()); }

private:
	std::string _text;
};

// Reports as the engine does: the message through error(), the place after it.
void report(const std::string &place, const char *msg, ...) __attribute__((format(printf, 2, 3)));
// The message is formatted first, cut at 1023 characters, and handed on as an argument of "%s", so
// a percent sign in a file name is not read as a format again. The place is declared before the
// scope that points to it and so outlives it.
void report(const std::string &place, const char *msg, ...) {
	char text[1024];
	va_list va;
	va_start(va, msg);
	vsnprintf(text, sizeof(text), msg, va);
	va_end(va);
	FixedPlace where(place);
	ReportPlaceScope scope(&where);
	error("%s", text);
}

std::string hexOffset(size_t offset) {
	char text[32];
	snprintf(text, sizeof(text), "0x%zx", offset);
	return text;
}

// Changes ASCII letters alone. The result serves as a key, so that two spellings of one file name
// count as the same file.
std::string upper(std::string s) {
	for (char &c : s) {
		if (c >= 'a' && c <= 'z') {
			c = (char)(c - 'a' + 'A');
		}
	}
	return s;
}

bool sameIgnoringCase(const std::string &a, const std::string &b) {
	return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Runs of blanks give no empty tokens, and the last token needs no blank after it.
std::vector<std::string> tokensOf(const std::string &line) {
	std::vector<std::string> tokens;
	std::string t;
	for (char c : line) {
		if (isWhitespace(c)) {
			if (!t.empty()) {
				tokens.push_back(t);
			}
			t.clear();
		} else {
			t += c;
		}
	}
	if (!t.empty()) {
		tokens.push_back(t);
	}
	return tokens;
}

// A data text file read through the engine's lookup, for the places of reports.
struct DataText {
	std::string name;
	std::string bytes;
	std::vector<std::string> lines;

	// The place of the token at this offset of the file.
	std::string placeAt(size_t offset, const std::string &token) const {
		// Lines are counted from 1 by the LFs before the offset, the same count that
		// readDataText's split gives.
		size_t line = 1;
		for (size_t i = 0; i < offset && i < bytes.size(); ++i) {
			line += bytes[i] == '\n';
		}
		return name + ":" + std::to_string(line) + ": near \"" + token + "\"";
	}

	// The last line of an object's sections that begins with one of the two
	// keywords (after a condition, too); empty when none does.
	std::string placeOfProperty(const std::string &object, const char *keyword1, const char *keyword2) const {
		// A later match overwrites an earlier one, which makes the last line win. Object names are
		// compared without case, the keywords exactly.
		std::string place;
		bool inside = false;
		for (size_t i = 0; i < lines.size(); ++i) {
			const std::vector<std::string> t = tokensOf(lines[i]);
			if (t.empty()) {
				continue;
			}
			if (t[0] == "Object:" || t[0] == "IfNewObject:") {
				// A header for another object, or one without a name, also ends the section before
				// it.
				inside = t.size() > 1 && sameIgnoringCase(t[1], object);
			} else if (t[0] == "ObjectEnd") {
				inside = false;
			} else if (inside) {
				for (const std::string &k : t) {
					if (k == keyword1 || k == keyword2) {
						place = name + ":" + std::to_string(i + 1) + ": near \"" + k + "\"";
						break;
					}
				}
			}
		}
		return place;
	}

	// "NAME:LINE: near "TOKEN"" for the first line from the line holding the
	// keyword `after` (any line when empty) that holds the token, ignoring
	// case; the file's name alone when none does.
	std::string placeOf(const std::string &token, const std::string &after = "") const {
		size_t from = 0;
		if (!after.empty()) {
			// If the keyword is nowhere in the file, the search starts past the last line and
			// finds nothing, so the answer is the bare file name.
			from = lines.size();
			for (size_t i = 0; i < lines.size(); ++i) {
				const std::vector<std::string> t = tokensOf(lines[i]);
				if (!t.empty() && t[0] == after) {
					from = i;
					break;
				}
			}
		}
		for (size_t i = from; i < lines.size(); ++i) {
			for (const std::string &t : tokensOf(lines[i])) {
				if (sameIgnoringCase(t, token)) {
					return name + ":" + std::to_string(i + 1) + ": near \"" + t + "\"";
				}
			}
		}
		return name;
	}
};

DataText readDataText(Game &g, const std::string &name) {
	DataText text;
	text.name = name;
	// A file that cannot be opened gives a text without lines; the checks then find nothing in it,
	// and places fall back to its name.
	File *f = g._fs.openFile(name.c_str(), false);
	if (!f) {
		return text;
	}
	text.bytes.assign(f->size(), '\0');
	// Cut to what was really read, so a short read leaves no zero bytes at the end.
	text.bytes.resize(f->read(&text.bytes[0], (uint32)text.bytes.size()));
	g._fs.closeFile(f);
	std::string line;
	for (char c : text.bytes) {
		if (c == '\n') {
			text.lines.push_back(line);
			line.clear();
		} else if (c != '\r') {
			line += c;
		}
	}
	// The rest after the last LF is a line too, even when it is empty.
	text.lines.push_back(line);
	return text;
}

// The last part of a data name ("..\\mov\\hero.mov" gives "hero.mov").
std::string baseNameOf(const std::string &name) {
	const size_t cut = name.find_last_of("\\/");
	return cut == std::string::npos ? name : name.substr(cut + 1);
}

std::string withoutSuffix(const std::string &name) {
	const size_t dot = name.rfind('.');
	return dot == std::string::npos ? name : name.substr(0, dot);
}

// The sources of the compiled files, read back as qxkit build reads them, so
// that a report names the author's file and line rather than a compiled
// file's byte. A file with no source in the folders (or one that does not
// read) keeps the place in the compiled file.
class SourceMap {
public:
	// A source of one folder may name files of the same folder of the others,
	// as in qxkit build (its own sources and the generated ones).
	explicit SourceMap(const std::vector<std::string> &dirs) : _dirs(dirs) {
		for (const std::string &from : dirs) {
			for (const std::string &to : dirs) {
				if (from != to) {
					_fallbacks.emplace_back(new SourceFolderFallback(from + "/animations", to + "/animations"));
				}
			}
		}
	}

	// "FILE:LINE" of a script offset of the animation of that data name; empty when unknown.
	std::string scriptPlace(const std::string &dataName, size_t offset) {
		const Animation *a = animation(dataName);
		const int line = a ? scriptLineOf(a->scriptLines, offset) : 0;
		return line ? a->scriptFile + ":" + std::to_string(line) : "";
	}

	// "FILE:LINE" of an object's "object" line in its animation's source; empty when unknown.
	std::string objectPlace(const std::string &dataName, const std::string &object) {
		const Animation *a = animation(dataName);
		for (size_t i = 0; a && i < a->objects.size() && i < a->objectLines.size(); ++i) {
			if (a->objects[i].name == object) {
				return _animationFiles[dataName] + ":" + std::to_string(a->objectLines[i]);
			}
		}
		return "";
	}

	// "FILE:LINE" of the "sound" line of a sound (from 0) of that animation; empty when unknown.
	std::string soundPlace(const std::string &dataName, int sound) {
		const Animation *a = animation(dataName);
		if (!a || sound < 0 || sound >= (int)a->soundLines.size()) {
			return "";
		}
		return _animationFiles[dataName] + ":" + std::to_string(a->soundLines[sound]);
	}

	// "FILE:LINE: motion M frame F" (from 1) of a frame of the sprite set of that
	// animation; motion and frame are counted from 0. Empty when unknown.
	std::string framePlace(const std::string &dataName, int motion, int frame) {
		const SpriteSet *set = spriteSetOf(dataName);
		if (!set || motion < 0 || motion >= (int)set->motions.size() || frame < 0 ||
			frame >= (int)set->motions[motion].frames.size()) {
			return "";
		}
		return _spriteFiles[dataName] + ":" + std::to_string(set->motions[motion].frames[frame].sourceLine) + ": motion " +
			std::to_string(motion + 1) + " frame " + std::to_string(frame + 1);
	}

private:
	// The file of that name, its letters' case aside, in a folder of some source folder.
	std::string find(const std::string &folder, const std::string &fileName) const {
		for (const std::string &dir : _dirs) {
			std::error_code ec;
			for (std::filesystem::directory_iterator it(dir + "/" + folder, ec), end; !ec && it != end; it.increment(ec)) {
				if (strcasecmp(it->path().filename().string().c_str(), fileName.c_str()) == 0) {
					return it->path().string();
				}
			}
		}
		return "";
	}

	// The source of that data name, read once by `load` from the path `pathOf`
	// gives; null when there is no such file or it does not read (qxkit
	// build reports that).
	template <typename T, typename PathOf, typename Load>
	const T *cached(std::map<std::string, std::unique_ptr<T>> &cache, std::map<std::string, std::string> &files,
		const std::string &dataName, PathOf pathOf, Load load) {
		auto it = cache.find(dataName);
		if (it != cache.end()) {
			return it->second.get();
		}
		std::unique_ptr<T> &source = cache[dataName];
		const std::string path = pathOf();
		if (!path.empty()) {
			try {
				source.reset(new T(load(path)));
				files[dataName] = path;
			} catch (const std::exception &) {
			}
		}
		return source.get();
	}

	const Animation *animation(const std::string &dataName) {
		return cached(_animations, _animationFiles, dataName,
			[&] { return find("animations", withoutSuffix(baseNameOf(dataName)) + ".mov.txt"); },
			[](const std::string &path) { return loadAnimationSource(path); });
	}

	const SpriteSet *spriteSetOf(const std::string &dataName) {
		return cached(_spriteSets, _spriteFiles, dataName,
			[&] {
				const Animation *a = animation(dataName);
				return a ? find("animations", withoutSuffix(baseNameOf(a->sprName)) + ".spr.txt") : std::string();
			},
			[](const std::string &path) { return loadSpriteSource(path); });
	}

	std::vector<std::string> _dirs;
	std::vector<std::unique_ptr<SourceFolderFallback>> _fallbacks;
	// By data name; a null entry is a name already looked for in vain.
	std::map<std::string, std::unique_ptr<Animation>> _animations;
	std::map<std::string, std::unique_ptr<SpriteSet>> _spriteSets;
	std::map<std::string, std::string> _animationFiles, _spriteFiles;
};

// A number written with a leading 0 ("040") is read as octal by the scene
// parser, without a word; "08" and "09" are not octal and are reported by it.
void checkOctalNumbers(const DataText &text) {
	for (size_t i = 0; i < text.lines.size(); ++i) {
		const std::string &line = text.lines[i];
		const size_t comment = line.find("//");
		const size_t end = comment == std::string::npos ? line.size() : comment;
		for (size_t k = 0; k < end; ++k) {
			const bool starts = line[k] == '0' && k + 1 < end && isdigit((unsigned char)line[k + 1]) &&
				(k == 0 || strchr(" \t(,[-+", line[k - 1]));
			if (!starts) {
				continue;
			}
			size_t e = k;
			bool octal = true;
			while (e < end && isdigit((unsigned char)line[e])) {
				octal = octal && line[e] < '8';
				++e;
			}
			const std::string number = line.substr(k, e - k);
			if (octal && (e == end || strchr(" \t,)]", line[e]))) {
				const long value = strtol(number.c_str(), 0, 8);
				size_t digits = number.find_first_not_of('0');
				report(text.name + ":" + std::to_string(i + 1) + ": near \"" + number + "\"",
					"Number %s begins with 0 and is read as an octal number, %ld: write %s for the decimal number", number.c_str(), value,
					digits == std::string::npos ? "0" : number.substr(digits).c_str());
			}
			k = e;
		}
	}
}

// The engine's box tests take a box's first corner for its top-left; one
// written the other way round fails them at the first test of its group.
void checkBoxCorners(const DataText &text) {
	bool inside = false;
	for (size_t i = 0; i < text.lines.size(); ++i) {
		const std::vector<std::string> t = tokensOf(text.lines[i].substr(0, text.lines[i].find("//")));
		if (t.empty()) {
			continue;
		}
		if (t[0] == "Box" || t[0] == "BoxEnd") {
			inside = t[0] == "Box";
			continue;
		}
		int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
		char end;
		if (!inside || t.size() < 4 || sscanf(t[t.size() - 2].c_str(), "(%d,%d%c", &x1, &y1, &end) != 3 || end != ')' ||
			sscanf(t[t.size() - 1].c_str(), "(%d,%d%c", &x2, &y2, &end) != 3 || end != ')') {
			continue;
		}
		if (x1 > x2 || y1 > y2) {
			report(text.name + ":" + std::to_string(i + 1) + ": near \"" + t[t.size() - 2] + "\"",
				"Box %s %s has its corners the wrong way round: a box's first corner is its top-left, with an x and a y at most those "
				"of its second, and the scripts' box tests fail on it", t[t.size() - 2].c_str(), t[t.size() - 1].c_str());
		}
	}
}

// The dialogue font has a glyph for each byte, in Windows-1252; a text saved
// in UTF-8 shows two or three glyphs for each letter outside ASCII.
void checkTextEncoding(const DataText &text) {
	const std::string &b = text.bytes;
	int line = 1;
	for (size_t i = 0; i < b.size(); ++i) {
		const uint8_t c = (uint8_t)b[i];
		line += c == '\n';
		const size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
		if (length == 0 || i + length > b.size()) {
			continue;
		}
		bool sequence = true;
		for (size_t k = 1; k < length; ++k) {
			sequence = sequence && ((uint8_t)b[i + k] & 0xC0) == 0x80;
		}
		if (sequence) {
			report(text.name + ":" + std::to_string(line) + ": near \"" + b.substr(i, length) + "\"",
				"Text in UTF-8: the dialogue font shows each byte as one character of Windows-1252, so \"%s\" shows as %d characters; "
				"save the file in Windows-1252 (iconv -f UTF-8 -t WINDOWS-1252)",
				b.substr(i, length).c_str(), (int)length);
			return;
		}
	}
}

// A line end the engine does not see makes it read on to the next CR LF.
void checkLineEnds(const DataText &text) {
	int line = 1;
	for (size_t i = 0; i < text.bytes.size(); ++i) {
		if (text.bytes[i] != '\n') {
			continue;
		}
		// The first byte has no predecessor, so an LF there counts as one without CR. One report a
		// file is enough, since such files tend to have the same end on every line.
		if (i == 0 || text.bytes[i - 1] != '\r') {
			report(text.name + ":" + std::to_string(line), "Line ended by LF alone: the engine reads lines ended by CR LF");
			return;
		}
		++line;
	}
}

// Why the mixer would not take a WAV file it refuses without a message.
std::string wavRefusal(Game &g, const char *name) {
	File *f = g._fs.openFile(name, false);
	if (!f) {
		return "it cannot be read";
	}
	// Zeroed first, so that the bytes a short file does not fill have a known value.
	uint8 head[44];
	memset(head, 0, sizeof(head));
	const uint32 n = f->read(head, sizeof(head));
	g._fs.closeFile(f);
	if (n < 16 || memcmp(head + 8, "WAVEfmt ", 8) != 0) {
		return "it has no 'WAVEfmt ' at byte 8";
	}
	// Byte 36 is where the next chunk starts when the format chunk has 16 bytes: 12 bytes of RIFF
	// header, 8 of chunk header and 16 of format. An extra chunk in between, such as metadata,
	// moves "data" away.
	if (n < 40 || memcmp(head + 36, "data", 4) != 0) {
		char tag[5] = { 0 };
		memcpy(tag, head + 36, 4);
		// Bytes that do not print become question marks; a zero byte stays and ends the text.
		for (char &c : tag) {
			if (c && (c < 32 || c > 126)) {
				c = '?';
			}
		}
		return std::string("its 'data' chunk does not follow the 16-byte format chunk at byte 36 (") +
			(n < 40 ? "the file ends" : std::string("a '") + tag + "' chunk is there") +
			"); write it with sox, or with ffmpeg -fflags +bitexact -map_metadata -1";
	}
	return "the mixer refused it";
}

// What one animation file gives, gathered over every scene that loads it.
struct AnimationUse {
	std::string name;
	std::vector<uint8_t> script;
	int motionsCount = 0;
	std::vector<int> frameCounts;
	int soundsCount = 0;
	// The objects of every scene that loads it.
	std::set<std::string> sceneObjects;
	// The exit numbers of every scene that loads it.
	std::set<int> exits;
};

class GameCheck {
public:
	GameCheck(const std::string &dataDir, const std::string &musicDir, const std::vector<std::string> &sourceDirs);
	~GameCheck();
	void run();

	GameCheck(const GameCheck &) = delete;
	GameCheck &operator=(const GameCheck &) = delete;

private:
	void checkScene(const std::string &name);
	void checkExits(const DataText &text);
	void checkObjects(const DataText &text);
	void checkSounds();
	void checkSound(const std::string &place, const char *name);
	void checkMusic(const DataText &text);
	void checkPalette();
	void checkPictureSize(const DataText &text);
	void checkFilms();
	void gatherAnimations();
	// The source place of a script offset, else the offset in the compiled file.
	std::string scriptPlace(const std::string &animation, size_t offset);
	void checkScripts();
	void checkDialogueLayout(const DataText &text);
	int dialogueFrameWidth(const std::string &dialogue);
	void checkDialogue(const std::string &place, const std::vector<std::string> &operands);
	void checkPortraits(const std::string &place, const std::vector<std::string> &operands);

	HeadlessStub _stub;
	std::string _musicDir;
	// The Game keeps the paths it is given.
	std::string _dataPath, _musicPath;
	Game *_g;
	std::vector<std::string> _queue;
	std::set<std::string> _seenScenes;
	std::set<std::string> _checkedSounds;
	std::set<std::string> _checkedPalettes;
	std::set<std::string> _checkedSuccessors;
	std::set<std::string> _checkedPortraits;
	std::set<std::string> _checkedDialogues;
	std::map<std::string, AnimationUse> _animations;
	// The frame counts of the motions of each object's sprite set, by name.
	std::map<std::string, std::vector<int>> _objectMotions;
	int _frameWidth = -1;
	bool _closingAnimationChecked = false;
	SourceMap _sources;
};

// Without a music directory the data directory stands in: it holds no
// tracks, and checkMusic looks at none.
GameCheck::GameCheck(const std::string &dataDir, const std::string &musicDir, const std::vector<std::string> &sourceDirs)
	: _musicDir(musicDir), _dataPath(dataDir), _musicPath(musicDir.empty() ? dataDir : musicDir), _g(0), _sources(sourceDirs) {
	_stub.init("qxkit check", kGameScreenWidth, kGameScreenHeight);
	_g = new Game(&_stub, _dataPath.c_str(), _dataPath.c_str(), _musicPath.c_str());
}

GameCheck::~GameCheck() {
	delete _g;
}

void GameCheck::run() {
	if (!_g->_startupScene) {
		// The engine's own report came with the Game.
		return;
	}
	try {
		_g->allocateTables();
		_g->loadCommonSprites();
		_g->_mixer->open();
		_queue.push_back(_g->_startupScene);
		_seenScenes.insert(upper(_g->_startupScene));
		// No exit names the scene the final sequence goes to after its film.
		if (_g->_fs.existFile("END.SCN") && _seenScenes.insert("END.SCN").second) {
			_queue.push_back("END.SCN");
		}
		for (size_t i = 0; i < _queue.size(); ++i) {
			checkScene(_queue[i]);
		}
		checkScripts();
		checkFilms();
	} catch (const CheckFailure &) {
		// Reported, and nothing further can be loaded.
	}
	_g->teardown();
}

void GameCheck::checkScene(const std::string &name) {
	Game &g = *_g;
	const DataText text = readDataText(g, name);
	checkLineEnds(text);
	checkOctalNumbers(text);
	checkBoxCorners(text);
	g.restart();
	g._switchScene = false;
	snprintf(g._tempTextBuffer, sizeof(g._tempTextBuffer), "%s", name.c_str());
	bool loaded = true;
	try {
		g.switchToPendingScene();
	} catch (const CheckFailure &) {
		// Reported; what the scene had loaded by then is looked at all the same,
		// but not what the failure left out (its objects, its picture): those
		// reports would only follow from the one given.
		loaded = false;
	}
	checkExits(text);
	if (loaded) {
		checkObjects(text);
		checkPictureSize(text);
		checkPalette();
	}
	checkSounds();
	checkMusic(text);
	gatherAnimations();
}

void GameCheck::checkExits(const DataText &text) {
	Game &g = *_g;
	for (int i = 0; i < g._sceneConditionsCount; ++i) {
		const std::string exit = g._nextScenesTable[i].name;
		const std::string place = text.placeOf(exit, "Scene");
		// Passed over before the existence test, so it is neither reported nor queued.
		if (exit == "PIC4.SCN") {
			continue;
		}
		// A savestate is no scene to follow, so it never joins the queue; the one the demo names
		// is accepted without a report.
		if (stringEndsWith(exit.c_str(), "SAV")) {
			if (!(g._isDemo && exit == "A16.SAV")) {
				report(place, "Ignoring savestate load '%s'", exit.c_str());
			}
			continue;
		}
		if (!g._fs.existFile(exit.c_str())) {
			report(place, "Unable to open '%s'", exit.c_str());
			continue;
		}
		// Other exits need only exist. The insert succeeds once for a name, which ends the walk
		// even when scenes lead back to each other.
		if (stringEndsWith(exit.c_str(), "SCN") && _seenScenes.insert(exit).second) {
			_queue.push_back(exit);
		}
	}
}

void GameCheck::checkObjects(const DataText &text) {
	const Game &g = *_g;
	for (int i = 0; i < g._sceneObjectsCount; ++i) {
		const SceneObject &so = g._sceneObjectsTable[i];
		if (so.motionInit < 0 || so.motionInit >= g._sceneObjectMotionsCount) {
			continue;
		}
		const SceneAnimation &sa = g._animationsTable[g._sceneObjectMotionsTable[so.motionInit].animNum];
		std::string place = text.placeOfProperty(so.name, "Move", "Cel");
		if (place.empty()) {
			place = _sources.objectPlace(sa.name, so.name);
		}
		if (place.empty()) {
			place = std::string(sa.name) + ": object " + so.name;
		}
		const int motionsLeft = sa.firstMotionIndex + sa.motionsCount - so.motionInit;
		if (so.motionNum < 0 || so.motionNum >= motionsLeft) {
			report(place, "Object '%s' starts with motion %d of a sprite set of %d motions", so.name, so.motionNum + 1, motionsLeft);
			continue;
		}
		const SceneObjectMotion &m = g._sceneObjectMotionsTable[so.motionInit + so.motionNum];
		if (so.motionFrameNum < 0 || so.motionFrameNum >= m.count) {
			report(place, "Object '%s' starts with frame %d of motion %d, which has %d frames", so.name, so.motionFrameNum + 1, so.motionNum + 1, m.count);
		}
	}
	// The engine skips the section of an object it cannot find without a word.
	for (size_t i = 0; i < text.lines.size(); ++i) {
		const std::vector<std::string> t = tokensOf(text.lines[i]);
		for (size_t k = 0; k + 1 < t.size(); ++k) {
			if (t[k] != "Object:" && t[k] != "IfNewObject:") {
				continue;
			}
			bool found = false;
			for (int o = 0; o < g._sceneObjectsCount && !found; ++o) {
				found = sameIgnoringCase(g._sceneObjectsTable[o].name, t[k + 1]);
			}
			if (!found) {
				report(text.name + ":" + std::to_string(i + 1) + ": near \"" + t[k + 1] + "\"",
					"Object '%s' is in none of the scene's animations: its section changes nothing", t[k + 1].c_str());
			}
		}
	}
	for (int a = 0; a < g._animationsCount; ++a) {
		const SceneAnimation &sa = g._animationsTable[a];
		// Each scene that loads the animation loads the same sprite set.
		if (!_checkedSuccessors.insert(sa.name).second) {
			continue;
		}
		for (int k = 0; k < sa.motionsCount; ++k) {
			const SceneObjectMotion &m = g._sceneObjectMotionsTable[sa.firstMotionIndex + k];
			for (int f = 0; f < m.count; ++f) {
				const int next = g._sceneObjectFramesTable[m.firstFrameIndex + f].hdr.num;
				if (next < 0 || next >= m.count) {
					std::string place = _sources.framePlace(sa.name, k, f);
					if (place.empty()) {
						place = std::string(sa.name) + ": its sprite set, motion " + std::to_string(k + 1);
					}
					report(place, "Frame %d is followed by frame %d of a motion of %d frames", f + 1, next + 1, m.count);
				}
			}
		}
	}
}

void GameCheck::checkSound(const std::string &place, const char *name) {
	Game &g = *_g;
	// Each file is tried once in a run, so a faulty one is reported at the first place that names
	// it.
	if (!_checkedSounds.insert(upper(name)).second) {
		return;
	}
	if (!g._fs.existFile(name)) {
		report(place, "Unable to open wav file '%s'", name);
		return;
	}
	// Tells whether the engine itself complained while loading; the report below is for the files
	// it drops in silence.
	const uint32 before = reportCount();
	{
		FixedPlace where(place);
		ReportPlaceScope scope(&where);
		g.win16_sndPlaySound(3, (void *)name);
	}
	// The mixer's sound still being the default id is the sign that it took nothing.
	if (g._mixerSoundId == Mixer::kDefaultSoundId && reportCount() == before) {
		report(place, "Wav file '%s' is never played: %s", name, wavRefusal(g, name).c_str());
	}
	g.win16_sndPlaySound(7);
}

void GameCheck::checkSounds() {
	const Game &g = *_g;
	for (int a = 0; a < g._animationsCount; ++a) {
		const SceneAnimation &sa = g._animationsTable[a];
		for (int k = 0; k < sa.soundBuffersCount; ++k) {
			const char *name = g._soundBuffersTable[sa.firstSoundBufferIndex + k].filename;
			const std::string place = _sources.soundPlace(sa.name, k);
			checkSound(place.empty() ? std::string(sa.name) + ": sound " + std::to_string(k + 1) : place, name);
		}
	}
}

// The engine is silent on a missing track: the author is told here.
void GameCheck::checkMusic(const DataText &text) {
	Game &g = *_g;
	// Nothing to look at without a music directory or when the scene has no music.
	if (_musicDir.empty() || g._musicName[0] == 0) {
		return;
	}
	for (int i = 0; i < Game::_midiMappingCount; ++i) {
		const MidiMapping &m = Game::_midiMapping[i];
		if (strcasecmp(m.fileName, g._musicName) != 0) {
			continue;
		}
		char track[16];
		// Two digits at least: track 5 is looked for as track05.ogg.
		snprintf(track, sizeof(track), "track%02d.ogg", m.digitalTrack);
		const std::string path = _musicDir + "/" + track;
		std::ifstream in(path, std::ios::binary);
		// Opening the file tells a missing track from one that is there but left the mixer without
		// music when the scene was loaded.
		if (!in) {
			report(text.placeOf(g._musicName, "Midi"), "Music track '%s' of '%s' is not in the music directory", track, g._musicName);
		} else if (g._mixerMusicId == Mixer::kDefaultSoundId) {
			report(text.placeOf(g._musicName, "Midi"), "Music track '%s' of '%s' is no Ogg Vorbis stream the mixer plays", track, g._musicName);
		}
		// The first mapping of the music's name decides; a name with no mapping passes without a
		// report.
		return;
	}
}

// A frame's indexes are looked up in the picture's palette: an index the
// picture never uses and leaves black is a colour the author did not mean.
void GameCheck::checkPalette() {
	Game &g = *_g;
	if (!g._bitmapBuffer1.bits || g._currentSceneWgp[0] == 0) {
		return;
	}
	bool usedByPicture[256] = { false };
	for (int y = 0; y <= g._bitmapBuffer1.h; ++y) {
		const uint8 *row = g._bitmapBuffer1.bits + y * g._bitmapBuffer1.pitch;
		for (int x = 0; x <= g._bitmapBuffer1.w; ++x) {
			usedByPicture[row[x]] = true;
		}
	}
	const uint8 *palette = g._bitmapBuffer0 + kOffsetBitmapPalette;
	for (int a = 0; a < g._animationsCount; ++a) {
		const SceneAnimation &sa = g._animationsTable[a];
		const std::string key = std::string(sa.name) + "|" + g._currentSceneWgp;
		if (!_checkedPalettes.insert(key).second) {
			continue;
		}
		std::set<int> lacking;
		std::string first;
		for (int k = 0; k < sa.motionsCount; ++k) {
			const SceneObjectMotion &m = g._sceneObjectMotionsTable[sa.firstMotionIndex + k];
			for (int f = 0; f < m.count; ++f) {
				const SceneObjectFrame &fr = g._sceneObjectFramesTable[m.firstFrameIndex + f];
				if (!fr.data || !g.expandImage(fr.data, fr.dataSize, sa.name)) {
					continue;
				}
				const int w = READ_LE_UINT16(g._tempDecodeBuffer) + 1;
				const int h = READ_LE_UINT16(g._tempDecodeBuffer + 2) + 1;
				const uint8 *pixels = g._tempDecodeBuffer + 4;
				for (int p = 0; p < w * h && 4 + p < (int)Game::kTempDecodeBufferSize; ++p) {
					const int c = pixels[p];
					const uint8 *entry = palette + 4 * c;
					if (c != 0 && !usedByPicture[c] && entry[0] == 0 && entry[1] == 0 && entry[2] == 0) {
						if (first.empty()) {
							first = _sources.framePlace(sa.name, k, f);
						}
						if (first.empty()) {
							first = std::string(sa.name) + ": its sprite set, motion " + std::to_string(k + 1) + " frame " + std::to_string(f + 1);
						}
						lacking.insert(c);
					}
				}
			}
		}
		if (!lacking.empty()) {
			std::string list;
			for (int c : lacking) {
				list += (list.empty() ? "" : ", ") + std::to_string(c);
			}
			report(first,
				"Frames use palette indexes %s, which the picture '%s' leaves black and never uses", list.c_str(), g._currentSceneWgp);
		}
	}
}

void GameCheck::gatherAnimations() {
	const Game &g = *_g;
	for (int a = 0; a < g._animationsCount; ++a) {
		const SceneAnimation &sa = g._animationsTable[a];
		AnimationUse &use = _animations[sa.name];
		if (use.name.empty()) {
			use.name = sa.name;
			if (sa.scriptData) {
				use.script.assign(sa.scriptData, sa.scriptData + sa.scriptSize);
			}
			use.motionsCount = sa.motionsCount;
			for (int k = 0; k < sa.motionsCount; ++k) {
				use.frameCounts.push_back(g._sceneObjectMotionsTable[sa.firstMotionIndex + k].count);
			}
			use.soundsCount = sa.soundBuffersCount;
		}
		for (int i = sa.firstObjectIndex; i < sa.firstObjectIndex + sa.objectsCount; ++i) {
			_objectMotions.emplace(g._sceneObjectsTable[i].name, use.frameCounts);
		}
		for (int i = 0; i < g._sceneObjectsCount; ++i) {
			use.sceneObjects.insert(g._sceneObjectsTable[i].name);
		}
		for (int i = 0; i < g._sceneConditionsCount; ++i) {
			use.exits.insert(g._nextScenesTable[i].num);
		}
	}
}

std::string GameCheck::scriptPlace(const std::string &animation, size_t offset) {
	const std::string place = _sources.scriptPlace(animation, offset);
	return place.empty() ? animation + ": script, byte " + hexOffset(offset) : place;
}

// The engine reads a picture of any size into the top-left corner of the
// screen; the rest keeps what the previous scene drew there.
void GameCheck::checkPictureSize(const DataText &text) {
	const Game &g = *_g;
	if (!g._bitmapBuffer1.bits || g._currentSceneWgp[0] == 0) {
		return;
	}
	const int w = g._bitmapBuffer1.w + 1, h = g._bitmapBuffer1.h + 1;
	if (w != kGameScreenWidth || h != kGameScreenHeight) {
		report(text.placeOf(g._currentSceneWgp, "Screen"),
			"Picture '%s' is %dx%d: a scene's picture is %dx%d, and the part of the screen it leaves keeps the previous scene's pixels",
			g._currentSceneWgp, w, h, kGameScreenWidth, kGameScreenHeight);
	}
}

// Films are played by these exact names only; any other is never shown.
void GameCheck::checkFilms() {
	static const char *const kPlayed[] = { "LOGO.AVI", "INTRO.AVI", "FINAL.AVI" };
	std::error_code ec;
	std::vector<std::string> names;
	for (std::filesystem::directory_iterator it(_dataPath + "/DATA", ec), end; !ec && it != end; it.increment(ec)) {
		names.push_back(it->path().filename().string());
	}
	std::sort(names.begin(), names.end());
	for (const std::string &name : names) {
		if (!stringEndsWith(upper(name).c_str(), ".AVI")) {
			continue;
		}
		bool played = false;
		for (const char *p : kPlayed) {
			played = played || name == p;
		}
		if (!played) {
			report("DATA/" + name, "Film 'DATA/%s' is never played: the engine plays DATA/LOGO.AVI and DATA/INTRO.AVI when the game "
				"starts and DATA/FINAL.AVI at its end, by these names in capitals (a source films/logo.mp4 makes DATA/LOGO.AVI)", name.c_str());
		}
	}
}

void GameCheck::checkScripts() {
	for (const auto &entry : _animations) {
		const AnimationUse &a = entry.second;
		std::vector<ScriptOperandRef> refs;
		std::string err;
		if (!scriptOperands(a.script.data(), a.script.size(), refs, err)) {
			report(a.name + ": script", "The script does not decode: %s", err.c_str());
			continue;
		}
		std::vector<std::string> dialogue;
		// The frame counts of the motions of the sprite set a motion operator's
		// object names (its own animation's for self); null when unknown.
		const std::vector<int> *motions = nullptr;
		int motion = 0;
		for (const ScriptOperandRef &r : refs) {
			const std::string place = scriptPlace(a.name, r.offset);
			const ScriptOpcodeLayout *layout = r.condition ? ScriptOpcodeLayouts::findCondition(r.opcode) : ScriptOpcodeLayouts::findOperator(r.opcode);
			const bool isObject = layout && layout->operands[r.operandIndex] == kOperandObject;
			if (isObject && r.isText && !a.sceneObjects.count(r.text)) {
				std::string nearMiss;
				for (const std::string &o : a.sceneObjects) {
					if (sameIgnoringCase(o, r.text)) {
						nearMiss = o;
					}
				}
				if (!nearMiss.empty()) {
					report(place, "Object name \"%s\" matches no object: names in scripts keep their case, and the object is %s", r.text.c_str(), nearMiss.c_str());
				} else {
					report(place, "Object name \"%s\" matches no object of the scenes that load %s", r.text.c_str(), a.name.c_str());
				}
			}
			if (!r.condition && (r.opcode == kOpPlaySound || r.opcode == kOpPlaySoundStrict) && r.operandIndex == 0 &&
				(r.value < 1 || r.value > a.soundsCount)) {
				report(place, "Sound %d of an animation of %d sounds", r.value, a.soundsCount);
			}
			// A named object's motions are numbered in its own animation.
			const MotionOperator *motionOp = r.condition ? nullptr : findMotionOperator(r.opcode);
			if (motionOp && r.operandIndex == 0) {
				const auto named = r.isText ? _objectMotions.find(r.text) : _objectMotions.end();
				motions = !r.isText && r.value == 0 ? &a.frameCounts : named != _objectMotions.end() ? &named->second : nullptr;
				motion = 0;
			}
			if (motionOp && motions && r.operandIndex == 1) {
				motion = r.value;
				if (motion < 1 || motion > (int)motions->size()) {
					report(place, "motion %d of a sprite set of %d motions", r.value, (int)motions->size());
					motion = 0;
				}
			}
			if (motionOp && motionOp->hasFrame && motions && motion > 0 && r.operandIndex == 2) {
				const int frames = (*motions)[motion - 1];
				if (r.value < 1 || r.value > frames) {
					report(place, "frame %d of motion %d, which has %d frames", r.value, motion, frames);
				}
			}
			if (!r.condition && (r.opcode == kOpGotoScene || r.opcode == kOpGotoSceneKeepBoxes) && !r.isText && !a.exits.count(r.value)) {
				report(place, "Exit %d is in the Scene section of none of the scenes that load %s: the scene never changes there, "
					"and the statement goes on as if the exit were taken", r.value, a.name.c_str());
			}
			if (!r.condition && r.opcode == kOpDialogue) {
				dialogue.push_back(r.text);
				if (dialogue.size() == 4) {
					checkDialogue(place, dialogue);
					dialogue.clear();
				}
			}
		}
	}
}

// The engine's own parse of the dialogue, then what it names.
void GameCheck::checkDialogue(const std::string &place, const std::vector<std::string> &operands) {
	Game &g = *_g;
	const std::string &id = operands[0], &file = operands[1];
	for (size_t i = 1; i < 4; ++i) {
		if (!g._fs.existFile(operands[i].c_str())) {
			report(place, "Unable to open '%s'", operands[i].c_str());
		}
	}
	if (!g._fs.existFile(file.c_str())) {
		return;
	}
	const bool first = _checkedDialogues.insert(upper(file)).second;
	const DataText text = readDataText(g, file);
	if (first) {
		checkLineEnds(text);
		checkTextEncoding(text);
	}
	// Every dialogue loads the closing animation when it starts, whether or
	// not a line ends with it.
	if (!_closingAnimationChecked) {
		_closingAnimationChecked = true;
		if (!g._fs.existFile(kClosingAnimation)) {
			report(place, "Unable to open '%s': every dialogue loads this closing animation when it starts (build it from dialogue/kiss.spr.txt)",
				kClosingAnimation);
		}
	}
	g._scriptDialogId = id.c_str();
	checkPortraits(place, operands);
	// What the dialogue's own parse does not place (the lines of the step,
	// set up after it) is named at the step's first line.
	FixedPlace where(text.placeOf(id));
	ReportPlaceScope scope(&where);
	try {
		g.loadDialogueData(file.c_str());
	} catch (const CheckFailure &) {
		g.unloadDialogueData();
		return;
	}
	if (g._dialogueChoiceCounter == 0) {
		report(place, "Dialogue step '%s' is not in '%s'", id.c_str(), file.c_str());
	}
	if (first) {
		std::set<std::string> steps;
		for (int i = 0; i < g._dialogueChoiceSize; ++i) {
			steps.insert(g._dialogueChoiceData[i].id);
		}
		for (int i = 0; i < g._dialogueChoiceSize; ++i) {
			const DialogueChoice &dc = g._dialogueChoiceData[i];
			const std::string entryPlace = text.placeAt(dc.id - g._dialogueDescriptionBuffer, dc.id);
			if (dc.gotoFlag && !steps.count(dc.nextId)) {
				report(entryPlace, "Dialogue entry '%s' goes on with the step '%s', which the file does not hold", dc.id, dc.nextId);
			}
			checkSound(entryPlace, dc.speechSoundFile);
		}
		checkDialogueLayout(text);
	}
	g.unloadDialogueData();
	g._scriptDialogId = 0;
}

// Each portrait and the closing animation, as the dialogue screen loads them,
// once each: a frame must unpack into the room the screen keeps for it.
void GameCheck::checkPortraits(const std::string &place, const std::vector<std::string> &operands) {
	Game &g = *_g;
	g._scriptDialogSprite1 = operands[2].c_str();
	g._scriptDialogSprite2 = operands[3].c_str();
	const char *const names[] = { operands[2].c_str(), operands[3].c_str(), kClosingAnimation };
	std::vector<uint8> image(1 << 20);
	for (int spr = 0; spr < Game::kDialogueSpriteCount; ++spr) {
		if (!g._fs.existFile(names[spr]) || !_checkedPortraits.insert(upper(names[spr])).second) {
			continue;
		}
		FixedPlace where(place);
		ReportPlaceScope scope(&where);
		try {
			g.loadDialogueSprite(spr);
		} catch (const CheckFailure &) {
			continue;
		}
		for (int f = 0; f < g._dialogueSpriteFrameCountTable[spr]; ++f) {
			const uint8 *block = g._dialogueSpriteDataTable[spr][f];
			if (!block || !expandDialogueImage(block, g._dialogueSpriteDataSizeTable[spr][f], image.data(), (uint32)image.size())) {
				continue;
			}
			const int w = READ_LE_UINT16(image.data()) + 1, h = READ_LE_UINT16(image.data() + 2) + 1;
			if (w * h + 4 > kDialoguePortraitCapacity) {
				report(place, "Frame %d of '%s' is %d x %d pixels, %d bytes unpacked: the dialogue screen keeps %d bytes for a portrait (at most "
					"201 x 201 for a square one)", f + 1, names[spr], w, h, w * h + 4, (int)kDialoguePortraitCapacity);
				break;
			}
		}
	}
	g.freeDialogueSprites();
	g._scriptDialogSprite1 = g._scriptDialogSprite2 = 0;
}

// The width of the portrait frame, which the text area leaves out; 0 when
// the frame cannot be had (reported).
int GameCheck::dialogueFrameWidth(const std::string &dialogue) {
	Game &g = *_g;
	if (_frameWidth >= 0) {
		return _frameWidth;
	}
	_frameWidth = 0;
	const char *name = "..\\wgp\\frame.spr";
	if (!g._fs.existFile(name)) {
		report(dialogue + ": the dialogue screen's portrait frame", "Unable to open '%s'", name);
		return 0;
	}
	uint32 size = 0;
	uint8 *data = g.loadFile(name, 0, &size);
	if (data && size > 2 && g.expandImage(data + 2, size - 2, name)) {
		_frameWidth = READ_LE_UINT16(g._tempDecodeBuffer) + 1;
		const int h = READ_LE_UINT16(g._tempDecodeBuffer + 2) + 1;
		if (_frameWidth * h + 4 > kDialogueFrameCapacity) {
			report(dialogue + ": the dialogue screen's portrait frame", "Picture '%s' is %d x %d pixels, %d bytes unpacked: the dialogue screen keeps "
				"%d bytes for the portrait frame (at most 158 x 158 for a square one)", name, _frameWidth, h, _frameWidth * h + 4,
				(int)kDialogueFrameCapacity);
		}
	}
	free(data);
	return _frameWidth;
}

// Laid out as the dialogue screen lays a step out: each line broken at its
// blanks to the text area's width, every line of a step under the last.
void GameCheck::checkDialogueLayout(const DataText &text) {
	Game &g = *_g;
	enum {
		kTextAreaRight = 617,
		kTextAreaHeight = 460
	};
	// Half of what the frame leaves free: a frame 157 wide gives (617 - 157) / 2 = 230.
	const int limit = (kTextAreaRight - dialogueFrameWidth(text.name)) / 2;
	const int maxRows = (kTextAreaHeight - 1) / kDialogueTextLineHeight;
	// Entries with the same id belong to one step, and their rows add up.
	std::map<std::string, int> rows;
	std::map<std::string, std::string> firstPlace;
	for (int i = 0; i < g._dialogueChoiceSize; ++i) {
		const DialogueChoice &dc = g._dialogueChoiceData[i];
		const std::string place = text.placeAt(dc.id - g._dialogueDescriptionBuffer, dc.id);
		if (!firstPlace.count(dc.id)) {
			firstPlace[dc.id] = place;
		}
		int breaks[kDialogueMaxTextBreaks];
		// Lets a message the engine gives during the layout name this entry.
		FixedPlace where(place);
		ReportPlaceScope scope(&where);
		try {
			// A text broken n times takes n + 1 rows, so a step with one entry broken twice and
			// another left whole takes 3 + 1 = 4.
			rows[dc.id] += 1 + layoutDialogueText((const uint8 *)dc.text, limit, breaks);
		} catch (const CheckFailure &) {
			// A text the layout gives up on counts with the greatest number of breaks, so its step
			// still gets a total.
			rows[dc.id] += 1 + kDialogueMaxTextBreaks;
		}
	}
	for (const auto &r : rows) {
		if (r.second > maxRows) {
			report(firstPlace[r.first], "Dialogue step '%s' takes %d rows of text; the dialogue screen shows %d", r.first.c_str(), r.second, maxRows);
		}
	}
}

} // namespace

int checkGame(const std::string &dataDir, const std::string &musicDir, const std::vector<std::string> &sourceDirs) {
	const uint32 before = reportCount();
	const uint16 mask = g_debugMask;
	g_debugMask = 0;
	{
		GameCheck check(dataDir, musicDir, sourceDirs);
		check.run();
	}
	g_debugMask = mask;
	return (int)(reportCount() - before);
}

} // namespace kit
