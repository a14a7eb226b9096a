/*
 * Turns line-based text sources into sprite sets, animations and the common image set, reading the
 * PNG, script and byte files they name. SourceParser splits the text into tokens and hands out its
 * lines in order; a parse function fills its result from a callback and, once the lines are done,
 * checks what needs the whole text, such as a missing line or a block left open. Faults found in a
 * source are thrown as KitError with file and line in front, taken from the parser's current line
 * unless another is given. Relative file names are resolved by sourceFilePath against the source's
 * folder, then against a program-wide list of fallback folders.
 */
#include "kit/source.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "kit/bytes.h"
#include "kit/script_asm.h"

namespace kit {

namespace {

// Keeps a line in two forms: tokens for this file's own grammar, raw for script blocks that go to
// the assembler as written. Numbers count from 1.
struct SourceLine {
	int number = 0;
	std::string raw;
	std::vector<std::string> tokens;
};

// Blank-separated tokens; a token may be quoted to hold blanks; '#' outside
// quotes starts a comment. Backslashes are plain characters (game names use them).
std::vector<std::string> tokenize(const std::string &line, bool &unclosedQuote) {
	std::vector<std::string> tokens;
	unclosedQuote = false;
	size_t i = 0;
	while (i < line.size()) {
		const char c = line[i];
		if (isspace((unsigned char)c)) {
			++i;
		} else if (c == '#') {
			break;
		} else if (c == '"') {
			const size_t close = line.find('"', i + 1);
			// The tokens read so far still go back; the caller decides what the flag means.
			if (close == std::string::npos) {
				unclosedQuote = true;
				return tokens;
			}
			// An empty pair of quotes gives an empty token, so it still counts as an argument.
			// Text right after the closing quote starts a new token: "a"b gives a and b.
			tokens.push_back(line.substr(i + 1, close - i - 1));
			i = close + 1;
		} else {
			size_t j = i;
			// A quote inside a bare token is a plain character: a"b c gives a"b and c.
			while (j < line.size() && !isspace((unsigned char)line[j]) && line[j] != '#') {
				++j;
			}
			tokens.push_back(line.substr(i, j - i));
			i = j;
		}
	}
	return tokens;
}

// Holds the whole text, tokenized up front, and one cursor that forEachLine and nextRawLine share.
// File names and number ranges are checked through it too, so that their errors carry the line
// being read.
class SourceParser {
public:
	SourceParser(const std::string &text, const std::string &fileName, const std::string &baseDir)
		: _fileName(fileName), _baseDir(baseDir) {
		size_t start = 0;
		int number = 1;
		// With <= a text that ends in a newline yields one last empty line, and an empty text
		// yields a single empty one. The loop ends because the last line sets start to size + 1.
		while (start <= text.size()) {
			size_t end = text.find('\n', start);
			if (end == std::string::npos) {
				end = text.size();
			}
			SourceLine line;
			line.number = number++;
			line.raw = text.substr(start, end - start);
			// Lines ending in CR LF give the same raw text as lines ending in LF.
			if (!line.raw.empty() && line.raw.back() == '\r') {
				line.raw.pop_back();
			}
			bool unclosed = false;
			line.tokens = tokenize(line.raw, unclosed);
			// Set before the check, so that fail names this line.
			_current = line.number;
			if (unclosed) {
				fail("a quoted name is not closed");
			}
			_lines.push_back(line);
			start = end + 1;
		}
	}

	// Calls fn for every line that has tokens; fn may take the lines that follow with nextRawLine.
	void forEachLine(const std::function<void(const std::vector<std::string> &)> &fn) {
		// The cursor is moved past the line before fn runs. nextRawLine inside fn therefore starts
		// at the following line, and this loop goes on after whatever fn took.
		for (_next = 0; _next < _lines.size();) {
			const SourceLine &line = _lines[_next++];
			_current = line.number;
			if (!line.tokens.empty()) {
				fn(line.tokens);
			}
		}
	}

	// The next line as written, for blocks of another language; false at the end of the text.
	bool nextRawLine(std::string &raw) {
		if (_next >= _lines.size()) {
			return false;
		}
		raw = _lines[_next].raw;
		_current = _lines[_next].number;
		++_next;
		return true;
	}

	// Being noreturn, it lets functions such as image and fileBytes end in a catch block without
	// returning a value.
	[[noreturn]] void fail(const std::string &problem) const {
		failAt(_current, problem);
	}

	// For a fault noticed later than the line it belongs to, such as an object still open at the
	// end of the text.
	[[noreturn]] void failAt(int line, const std::string &problem) const {
		throw KitError(_fileName + ":" + std::to_string(line) + ": " + problem);
	}

	int line() const { return _current; }

	// min and max count the arguments after the keyword, so 1 and 2 accept two or three tokens. t
	// must not be empty, or size() - 1 would wrap; forEachLine skips lines without tokens.
	void expectArgs(const std::vector<std::string> &t, size_t min, size_t max, const char *usage) const {
		if (t.size() - 1 < min || t.size() - 1 > max) {
			fail(std::string("expected: ") + usage);
		}
	}

	// Both limits are inclusive; what names the value in the error message.
	long number(const std::string &tok, long min, long max, const char *what) const {
		// Decimal or 0x hex; a leading zero does not make it octal.
		const char *s = tok.c_str();
		// The sign is stepped over just to look for the 0x prefix; strtol still gets the whole
		// token. So -0x1F is -31, and 010 is 10.
		const char *digits = (*s == '-' || *s == '+') ? s + 1 : s;
		const int base = (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) ? 16 : 10;
		char *end = 0;
		// strtol sets errno on overflow but does not clear it, so an older error would otherwise
		// look like a bad number.
		errno = 0;
		const long v = strtol(s, &end, base);
		// An empty token needs its own test: strtol stops at its terminator, just as it does after
		// a good number.
		if (tok.empty() || *end != '\0' || errno != 0) {
			fail(std::string(what) + ": '" + tok + "' is not a number");
		}
		if (v < min || v > max) {
			fail(std::string(what) + ": " + tok + " is outside " + std::to_string(min) + " to " + std::to_string(max));
		}
		return v;
	}

	// A word of the file: negative values are stored as their 16-bit pattern.
	uint16_t word(const std::string &tok, const char *what) const {
		// Both -1 and 65535 become 0xFFFF.
		return (uint16_t)number(tok, -32768, 65535, what);
	}

	// For values that keep their sign. 65535 is refused here, where word would take it.
	int16_t signedWord(const std::string &tok, const char *what) const {
		return (int16_t)number(tok, -32768, 32767, what);
	}

	std::string path(const std::string &name) const {
		return sourceFilePath(name, _baseDir);
	}

	// Without a target palette the image is loaded as it is. With one, a PNG is mapped onto that
	// palette, and the outcome is an error, a note or nothing to report.
	Image image(const std::string &spec) const {
		try {
			// A solid image names its colour by index, so there is no palette of its own to map.
			if (!_target || spec.compare(0, 6, "solid:") == 0) {
				return loadImageSpec(spec, _baseDir);
			}
			Picture pic = readPng(sourceFilePath(spec, _baseDir));
			const PaletteMapping m = mapOntoPalette(pic, _target->palette);
			// A negative farthest turns this check off, and a colour at any distance is accepted.
			if (_target->farthest >= 0 && m.worstDistance > _target->farthest) {
				const Color c = m.worstColor;
				throw KitError("'" + spec + "' has the colour (" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) +
					"), which the palette of '" + _target->name + "', the picture it is drawn on, has nothing near: draw the frame in "
					"that picture's colours, or give the picture this colour");
			}
			// A remapping within the limit does not stop the parse; it is recorded in the target's
			// notes, with the source line, for the caller to show.
			if (m.changedIndexes != 0) {
				std::string note = _fileName + ":" + std::to_string(_current) + ": '" + spec + "' is drawn in the palette of '" +
					_target->name + "': " + std::to_string(m.changedIndexes) + (m.changedIndexes == 1 ? " colour" : " colours") +
					" of its own palette mapped to the picture's";
				if (m.inexactColors != 0) {
					note += ", " + std::to_string(m.inexactColors) + " of them to the nearest it has";
				}
				_target->notes.push_back(note);
			}
			return imageOf(pic);
		} catch (const KitError &e) {
			// Puts the source file and line in front of the loader's message, and of the palette
			// error thrown above.
			fail(e.what());
		}
	}

	// The pointer is kept, not owned: the target must outlive the image calls, which also add to
	// its notes. Null leaves images in their own colours.
	void setTargetPalette(TargetPalette *target) { _target = target; }

	std::vector<uint8_t> fileBytes(const std::string &name) const {
		try {
			return readFileBytes(path(name));
		} catch (const KitError &e) {
			fail(e.what());
		}
	}

	// err already begins with the script's own name and line, so a failure shows two positions:
	// the line reached in this source, then the one in the script.
	std::vector<uint8_t> assemble(const std::string &text, const std::string &name, std::vector<ScriptLineMark> *marks,
		int firstLine = 0) const {
		std::vector<uint8_t> bytes;
		std::string err;
		if (!assembleScript(text, name, bytes, err, marks, firstLine)) {
			fail("script: " + err);
		}
		return bytes;
	}

private:
	std::string _fileName;
	std::string _baseDir;
	std::vector<SourceLine> _lines;
	// Index into _lines of the next line to hand out.
	size_t _next = 0;
	// Number of the line handed out last, which fail reports.
	int _current = 0;
	TargetPalette *_target = nullptr;
};

// 'a/b.txt' gives 'a'. A bare 'b.txt' gives '.', not an empty string, which sourceFilePath would
// take as no folder at all.
std::string directoryOf(const std::string &path) {
	const size_t slash = path.rfind('/');
	return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string textOf(const std::string &path) {
	const std::vector<uint8_t> bytes = readFileBytes(path);
	return std::string(bytes.begin(), bytes.end());
}

// A frame waiting for its motion to end, since a left-out successor depends on how many frames
// there are. hasNext is a separate flag because every signed word is a value the source may write.
struct PendingFrame {
	Frame frame;
	bool hasNext = false;
};

// A successor left out is the following frame, and the last loops to the first.
void closeMotion(std::vector<PendingFrame> &pending, int motionLine, SpriteSet &set) {
	Motion m;
	m.sourceLine = motionLine;
	for (size_t i = 0; i < pending.size(); ++i) {
		Frame f = pending[i].frame;
		if (!pending[i].hasNext) {
			// Counted from 0: three frames without successors get 1, 2 and 0. A motion of one
			// frame gets 0, itself. The callers refuse an empty motion before coming here.
			f.nextFrame = (int16_t)((i + 1) % pending.size());
		}
		m.frames.push_back(f);
	}
	set.motions.push_back(m);
	// The same vector collects the next motion's frames.
	pending.clear();
}

// Applies one line between 'object' and 'end'. var and tag lines add up in source order, while a
// second position line replaces the first.
void parseObjectLine(const SourceParser &p, const std::vector<std::string> &t, MovObject &obj) {
	const std::string &key = t[0];
	if (key == "class") {
		p.expectArgs(t, 1, 1, "class NAME");
		obj.className = t[1];
	} else if (key == "mode") {
		p.expectArgs(t, 1, 2, "mode MODE [RANDOM-MULTIPLIER]");
		obj.mode = p.word(t[1], "mode");
		if (t.size() == 3) {
			// The multiplier and mode 2 go together: 'mode 2 5' passes, 'mode 1 5' and a bare
			// 'mode 2' fail.
			if (*obj.mode != 2) {
				p.fail("only mode 2 takes a random multiplier");
			}
			obj.modeRndMul = p.word(t[2], "random multiplier");
		} else if (*obj.mode == 2) {
			p.fail("mode 2 needs its random multiplier");
		}
	} else if (key == "position") {
		p.expectArgs(t, 2, 2, "position X Y");
		obj.x = p.word(t[1], "x");
		obj.y = p.word(t[2], "y");
	} else if (key == "z") {
		p.expectArgs(t, 1, 1, "z Z");
		obj.z = p.word(t[1], "z");
	} else if (key == "flip") {
		p.expectArgs(t, 1, 1, "flip FLIP");
		obj.flip = p.word(t[1], "flip");
	} else if (key == "frame") {
		p.expectArgs(t, 1, 1, "frame N (counted from 1)");
		obj.frame = p.word(t[1], "frame");
	} else if (key == "motion") {
		p.expectArgs(t, 1, 1, "motion N (counted from 1)");
		obj.motion = p.word(t[1], "motion");
	} else if (key == "var") {
		p.expectArgs(t, 2, 2, "var INDEX VALUE");
		obj.vars.push_back(ObjectVar{p.word(t[1], "variable index"), p.word(t[2], "variable value")});
	} else if (key == "tag") {
		p.expectArgs(t, 1, 64, "tag NUMBER [WORD...]");
		RawTag tag;
		tag.tag = p.word(t[1], "tag");
		// t[1] was the tag number, so the values start at 2; a tag may have none and at most 63.
		for (size_t i = 2; i < t.size(); ++i) {
			tag.words.push_back(p.word(t[i], "tag value"));
		}
		obj.rawTags.push_back(tag);
	} else {
		p.fail("unknown object line '" + key + "' (class, mode, position, z, flip, frame, motion, var, tag or end)");
	}
}

} // namespace

namespace {

// folder is held in normalFolder's form, to be compared with a base folder; alsoIn is used as
// given.
struct FolderPair {
	std::string folder;
	std::string alsoIn;
};
// Used as a stack by SourceFolderFallback and consulted by every sourceFilePath call.
std::vector<FolderPair> g_fallbacks;

// Makes 'a/./b/' and 'a/b' compare equal. The work is on the text alone: links are not followed,
// and a relative and an absolute spelling of one folder stay different.
std::string normalFolder(const std::string &dir) {
	std::string s = std::filesystem::path(dir).lexically_normal().string();
	// The size test keeps the root '/' from becoming empty.
	while (s.size() > 1 && s.back() == '/') {
		s.pop_back();
	}
	return s;
}

} // namespace

SourceFolderFallback::SourceFolderFallback(const std::string &folder, const std::string &alsoIn) {
	g_fallbacks.push_back(FolderPair{ normalFolder(folder), alsoIn });
}

// Removes the newest pair, whichever object added it, so these objects must be destroyed in the
// reverse order of their construction, as nested scopes do.
SourceFolderFallback::~SourceFolderFallback() {
	g_fallbacks.pop_back();
}

// Absolute names are returned as they are. A file beside the source wins over a fallback.
std::string sourceFilePath(const std::string &name, const std::string &baseDir) {
	if (name.empty() || name[0] == '/' || baseDir.empty()) {
		return name;
	}
	const std::string beside = baseDir + "/" + name;
	// With an error code, exists reports a failed lookup as false instead of throwing.
	std::error_code ec;
	if (g_fallbacks.empty() || std::filesystem::exists(beside, ec)) {
		return beside;
	}
	const std::string folder = normalFolder(baseDir);
	// Pairs are tried from the oldest on, and the first whose folder matches and whose file exists
	// is taken.
	for (const FolderPair &f : g_fallbacks) {
		const std::string other = f.alsoIn + "/" + name;
		if (f.folder == folder && std::filesystem::exists(other, ec)) {
			return other;
		}
	}
	// Nothing was found, so whoever opens the file will fail on the path beside the source.
	return beside;
}

Image loadImageSpec(const std::string &spec, const std::string &baseDir) {
	if (spec.compare(0, 6, "solid:") == 0) {
		int w = 0, h = 0, color = -1;
		char tail = 0;
		// The tail catches text after the colour: 'solid:8x4:15' reads three values and passes,
		// 'solid:8x4:15z' reads four and is refused.
		if (sscanf(spec.c_str() + 6, "%dx%d:%d%c", &w, &h, &color, &tail) != 3 || w < 1 || h < 1 || color < 0 || color > 255) {
			throw KitError("'" + spec + "': a solid image is solid:WIDTHxHEIGHT:COLOR, COLOR 0 to 255");
		}
		if (!imageSizeTakes(w, h)) {
			throw KitError("'" + spec + "': a solid image is at most " + std::to_string((int)kImageMaxSide) +
				" pixels wide or high and " + std::to_string((int)kImageMaxPixels) + " pixels in all");
		}
		return solidImage(w, h, (uint8_t)color);
	}
	return imageOf(readPng(sourceFilePath(spec, baseDir)));
}

// Frames gather in pending until the next 'motion' line or the end of the text closes their
// motion. A text without motions gives an empty set.
SpriteSet parseSpriteSource(const std::string &text, const std::string &fileName, const std::string &baseDir, TargetPalette *target) {
	SourceParser p(text, fileName, baseDir);
	p.setTargetPalette(target);
	SpriteSet set;
	std::vector<PendingFrame> pending;
	bool inMotion = false;
	int motionLine = 0;
	p.forEachLine([&](const std::vector<std::string> &t) {
		if (t[0] == "motion") {
			p.expectArgs(t, 0, 0, "motion");
			if (inMotion) {
				if (pending.empty()) {
					p.failAt(motionLine, "this motion has no frames");
				}
				closeMotion(pending, motionLine, set);
			}
			inMotion = true;
			// Remembered because a motion without frames is noticed at a later line, yet reported
			// here.
			motionLine = p.line();
		} else if (t[0] == "frame" || t[0] == "frames") {
			if (!inMotion) {
				p.fail("a frame must follow a 'motion' line");
			}
			std::vector<Image> images;
			// Index of the XPOS token, which the two forms hold in different places; YPOS follows
			// it, then NEXT where given.
			size_t anchorAt;
			if (t[0] == "frame") {
				p.expectArgs(t, 3, 4, "frame IMAGE XPOS YPOS [NEXT]");
				images.push_back(p.image(t[1]));
				anchorAt = 2;
			} else {
				p.expectArgs(t, 5, 5, "frames SHEET CELL-WIDTH CELL-HEIGHT XPOS YPOS");
				const Image sheet = p.image(t[1]);
				try {
					images = cutSheet(sheet, (int)p.number(t[2], 1, 32767, "cell width"), (int)p.number(t[3], 1, 32767, "cell height"));
				} catch (const KitError &e) {
					p.fail(e.what());
				}
				anchorAt = 4;
			}
			// All cells of a sheet share the same position and source line.
			for (const Image &img : images) {
				PendingFrame f;
				f.frame.image = img;
				f.frame.xPos = p.signedWord(t[anchorAt], "xPos");
				f.frame.yPos = p.signedWord(t[anchorAt + 1], "yPos");
				f.frame.sourceLine = p.line();
				// Just 'frame' can get here with a NEXT: 'frames' has exactly six tokens and
				// anchorAt 4, so its cells follow one another.
				if (t.size() > anchorAt + 2) {
					f.frame.nextFrame = p.signedWord(t[anchorAt + 2], "next frame");
					f.hasNext = true;
				}
				pending.push_back(f);
			}
		} else {
			p.fail("unknown line '" + t[0] + "' (motion, frame or frames)");
		}
	});
	// The last motion has no 'motion' line after it to close it.
	if (inMotion) {
		if (pending.empty()) {
			p.failAt(motionLine, "this motion has no frames");
		}
		closeMotion(pending, motionLine, set);
	}
	return set;
}

Animation parseAnimationSource(const std::string &text, const std::string &fileName, const std::string &baseDir) {
	SourceParser p(text, fileName, baseDir);
	Animation anim;
	bool hasSpr = false, hasWgp = false, hasScript = false;
	// The open object, or null between objects. It points into anim.objects, which would be
	// unsettled by a push_back, but no object is added while one is open.
	MovObject *obj = nullptr;
	int objectLine = 0;
	p.forEachLine([&](const std::vector<std::string> &t) {
		const std::string &key = t[0];
		// Tested first because an open object has its own set of keywords; an 'object' line in
		// here is an error, so objects do not nest.
		if (obj) {
			if (key == "end") {
				p.expectArgs(t, 0, 0, "end");
				obj = nullptr;
			} else {
				parseObjectLine(p, t, *obj);
			}
			return;
		}
		if (key == "spr") {
			p.expectArgs(t, 1, 1, "spr NAME");
			anim.sprName = t[1];
			hasSpr = true;
		} else if (key == "wgp") {
			p.expectArgs(t, 1, 1, "wgp NAME");
			anim.wgpName = t[1];
			hasWgp = true;
		} else if (key == "speed") {
			p.expectArgs(t, 1, 1, "speed MILLISECONDS");
			anim.speed = p.word(t[1], "speed");
		} else if (key == "sound") {
			p.expectArgs(t, 1, 1, "sound NAME");
			anim.sounds.push_back(t[1]);
			// Kept in step with sounds: entry i is the line that named sound i. objectLines does
			// the same for objects.
			anim.soundLines.push_back(p.line());
		} else if (key == "box") {
			p.expectArgs(t, 6, 6, "box SET STATE X1 Y1 X2 Y2");
			MovBox b;
			b.set = p.word(t[1], "box set");
			b.state = (uint8_t)p.number(t[2], 0, 255, "box state");
			b.x1 = p.signedWord(t[3], "x1");
			b.y1 = p.signedWord(t[4], "y1");
			b.x2 = p.signedWord(t[5], "x2");
			b.y2 = p.signedWord(t[6], "y2");
			anim.boxes.push_back(b);
		} else if (key == "motion-offset") {
			p.expectArgs(t, 1, 1, "motion-offset N");
			anim.motionOffset = p.word(t[1], "motion-number offset");
		} else if (key == "object") {
			p.expectArgs(t, 1, 1, "object NAME");
			anim.objects.push_back(MovObject());
			obj = &anim.objects.back();
			obj->name = t[1];
			objectLine = p.line();
			anim.objectLines.push_back(objectLine);
		} else if (key == "script" || key == "script-bytes") {
			// The forms exclude one another: a second script line of either keyword is refused.
			if (hasScript) {
				p.fail("the script is already given");
			}
			hasScript = true;
			if (key == "script-bytes") {
				p.expectArgs(t, 1, 1, "script-bytes FILE");
				// The bytes are taken as they are, without assembling, so scriptFile and
				// scriptLines stay unset.
				anim.script = p.fileBytes(t[1]);
			} else if (t.size() == 2) {
				const std::vector<uint8_t> bytes = p.fileBytes(t[1]);
				anim.scriptFile = p.path(t[1]);
				// The marks count lines in the script file itself, which scriptFile names.
				anim.script = p.assemble(std::string(bytes.begin(), bytes.end()), anim.scriptFile, &anim.scriptLines);
			} else {
				p.expectArgs(t, 0, 0, "script FILE, or script alone and the script's lines up to 'endscript'");
				std::string block, raw;
				bool closed = false;
				// Saved now, since nextRawLine moves the parser's current line.
				const int scriptLine = p.line();
				while (p.nextRawLine(raw)) {
					bool unclosed;
					const std::vector<std::string> words = tokenize(raw, unclosed);
					// Compared as tokens, so indentation and a trailing '#' comment are allowed
					// around 'endscript'.
					if (words.size() == 1 && words[0] == "endscript") {
						closed = true;
						break;
					}
					// One newline for each line taken, blank ones included, keeps the block's
					// numbering in step with the source.
					block += raw + "\n";
				}
				if (!closed) {
					p.failAt(scriptLine, "the script has no 'endscript' line");
				}
				anim.scriptFile = fileName;
				anim.script = p.assemble(block, fileName, &anim.scriptLines, scriptLine);
			}
		} else {
			p.fail("unknown line '" + key + "' (spr, wgp, speed, sound, box, motion-offset, object, script or script-bytes)");
		}
	});
	if (obj) {
		p.failAt(objectLine, "object '" + obj->name + "' has no 'end' line");
	}
	if (!hasSpr || !hasWgp) {
		p.failAt(1, "an animation needs both its 'spr' and its 'wgp' line");
	}
	return anim;
}

CommonFiles parseCommonSource(const std::string &text, const std::string &fileName, const std::string &baseDir) {
	SourceParser p(text, fileName, baseDir);
	CommonFiles files;
	bool hasPicture = false, hasOverlay = false, hasVersion = false;
	// Images gather here by group, and are copied into the result once a group's count has been
	// checked.
	std::vector<std::vector<Image>> groups(kCommonGroupCount);
	// Where a missing line belongs: the version line that asks for it, else
	// the picture's, else the end; a group short of images, its last line.
	int versionLine = 0, pictureLine = 0, lastLine = 1;
	std::vector<int> groupLines(kCommonGroupCount, 0);
	bool anyGroup = false;
	p.forEachLine([&](const std::vector<std::string> &t) {
		const std::string &key = t[0];
		lastLine = p.line();
		if (key == "version") {
			versionLine = p.line();
			p.expectArgs(t, 1, 1, "version full|demo");
			// The version decides which later lines are accepted, so none of them may come before
			// it.
			if (hasVersion || hasPicture || hasOverlay || anyGroup) {
				p.fail("'version' must be the first line and stand once");
			}
			if (t[1] != "full" && t[1] != "demo") {
				p.fail("the version is 'full' or 'demo'");
			}
			files.demo = t[1] == "demo";
			hasVersion = true;
		} else if (key == "picture") {
			p.expectArgs(t, 1, 1, "picture PNG");
			try {
				// Kept as the Picture readPng gives, not made into an Image, so a 'solid:' spec is
				// not understood here.
				files.bagPicture = readPng(p.path(t[1]));
			} catch (const KitError &e) {
				p.fail(e.what());
			}
			hasPicture = true;
			pictureLine = p.line();
		} else if (key == "overlay") {
			p.expectArgs(t, 1, 1, "overlay IMAGE");
			if (files.demo) {
				p.fail("the demo has no game-over overlay");
			}
			files.overlay = p.image(t[1]);
			hasOverlay = true;
		} else {
			int g = 0;
			// Ends at kCommonGroupCount when no group has that name.
			while (g < kCommonGroupCount && key != kCommonGroups[g].name) {
				++g;
			}
			if (g == kCommonGroupCount) {
				p.fail("unknown line '" + key + "' (version, picture, overlay or an image group)");
			}
			if (kCommonGroups[g].fullOnly && files.demo) {
				p.fail(std::string("the demo has no ") + kCommonGroups[g].name);
			}
			p.expectArgs(t, 1, 3, "GROUP IMAGE [CELL-WIDTH CELL-HEIGHT]");
			const Image img = p.image(t[1]);
			std::vector<Image> &list = groups[g];
			anyGroup = true;
			groupLines[g] = p.line();
			// A group may spread over several lines, single images and sheets mixed; its images
			// keep the order of the source.
			if (t.size() == 2) {
				list.push_back(img);
			} else if (t.size() == 4) {
				try {
					const std::vector<Image> cells = cutSheet(img, (int)p.number(t[2], 1, 65536, "cell width"), (int)p.number(t[3], 1, 65536, "cell height"));
					list.insert(list.end(), cells.begin(), cells.end());
				} catch (const KitError &e) {
					p.fail(e.what());
				}
			} else {
				p.fail("a sheet needs both its cell width and its cell height");
			}
		}
	});
	if (!hasPicture) {
		// Lines count from 1, so 0 means that no such line was seen.
		p.failAt(versionLine ? versionLine : lastLine, "the bag picture ('picture') is missing");
	}
	if (!files.demo && !hasOverlay) {
		p.failAt(versionLine ? versionLine : pictureLine ? pictureLine : lastLine,
			"the full version needs its game-over overlay ('overlay')");
	}
	for (int g = 0; g < kCommonGroupCount; ++g) {
		// Such a group is empty here, since its lines were refused while reading.
		if (kCommonGroups[g].fullOnly && files.demo) {
			continue;
		}
		// The count must match exactly: too many images are refused as well as too few.
		if (groups[g].size() != (size_t)kCommonGroups[g].count) {
			p.failAt(groupLines[g] ? groupLines[g] : lastLine, std::string(kCommonGroups[g].name) + " has " + std::to_string(groups[g].size()) + " images, it needs " +
				std::to_string(kCommonGroups[g].count));
		}
		std::copy(groups[g].begin(), groups[g].end(), commonGroupImages(files.images, g));
	}
	return files;
}

// The path serves twice: as the name shown in errors, and for the folder that relative names start
// from.
SpriteSet loadSpriteSource(const std::string &path, TargetPalette *target) {
	return parseSpriteSource(textOf(path), path, directoryOf(path), target);
}

Animation loadAnimationSource(const std::string &path) {
	return parseAnimationSource(textOf(path), path, directoryOf(path));
}

CommonFiles loadCommonSource(const std::string &path) {
	return parseCommonSource(textOf(path), path, directoryOf(path));
}

} // namespace kit
