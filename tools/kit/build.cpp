#include "kit/build.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <memory>

#include "kit/bytes.h"
#include "kit/common.h"
#include "kit/film.h"
#include "kit/image.h"
#include "kit/process.h"
#include "kit/script_asm.h"
#include "kit/source.h"
#include "kit/sprite.h"
#include "script/opcode_layout.h"

namespace fs = std::filesystem;

namespace kit {

namespace {

// How far a frame's colour may be from the nearest of its picture's palette
// (sum of squared differences) for qxkit build to map it: 24 levels in each
// component, past what an author's re-saved PNG shifts, short of another colour.
const int kFarthestMappedColor = 3 * 24 * 24;

// Turns the result and message of saveBytes into an exception, the one way of failing that
// GameBuilder::attempt expects.
void writeOutput(const std::string &path, const std::vector<uint8_t> &bytes) {
	std::string err;
	if (!saveBytes(path, bytes, &err)) {
		throw KitError(err);
	}
}

// Puts all problems into one exception, so an author sees them together. It has to be called
// before writeOutput, so that a refused source does not replace an earlier output.
void refuseProblems(const std::vector<std::string> &problems, const std::string &source) {
	if (problems.empty()) {
		return;
	}
	std::string text = "'" + source + "' would break the engine's limits:";
	for (const std::string &p : problems) {
		text += "\n  " + p;
	}
	throw KitError(text);
}

std::string lowerCase(std::string s) {
	for (char &c : s) {
		// The cast matters where char is signed: tolower is undefined for negative values other
		// than EOF, which bytes above 127 would become.
		c = (char)tolower((unsigned char)c);
	}
	return s;
}

bool hasSuffix(const std::string &name, const char *suffix) {
	const std::string s = suffix;
	// Only the name is lowered, so the suffix must be given in lower case. The strict comparison
	// refuses a name that is nothing but the suffix, such as ".png", which would leave an output
	// without a stem. An empty suffix fits any name that is not empty.
	return name.size() > s.size() && lowerCase(name.substr(name.size() - s.size())) == s;
}

// How the files of one source folder become data files: the first rule whose
// suffix ends the file's name applies (an empty suffix: any name, whose
// extension goes); outSuffix replaces that suffix, or the name stays as it
// is when there is none.
struct BuildRule {
	const char *folder;
	const char *suffix;
	const char *outDir;
	const char *outSuffix;
	void (*build)(const std::string &source, const std::string &out);
	// What the single command of the kind warns of, when it warns.
	std::vector<std::string> (*warnings)(const std::string &source);
};

// The table below stores pointers to functions of two arguments. A default argument is not part of
// a function's type, so buildWgp with its chunkBytes cannot be listed directly.
void buildDefaultWgp(const std::string &png, const std::string &out) {
	buildWgp(png, out);
}

void buildDefaultFilm(const std::string &video, const std::string &out) {
	buildFilm(video, out);
}

// Films are opened by their exact names ("DATA/LOGO.AVI"), not through the
// data directory's case-blind lookup, so theirs are made in capitals.
std::string filmName(const std::string &name) {
	// For a name without a dot rfind gives npos, and substr then keeps the whole name.
	std::string stem = name.substr(0, name.rfind('.'));
	for (char &c : stem) {
		c = (char)toupper((unsigned char)c);
	}
	return stem;
}

// Order matters within a folder, because findRule takes the first match. With ".png" ahead of
// ".bmp.png", "title.bmp.png" would become "title.bmp.wgp" instead of "title.bmp".
const BuildRule kBuildRules[] = {
	{ "scenes", ".scn", "SCN", nullptr, buildCrlfText, nullptr },
	{ "pictures", ".bmp.png", "wgp", ".bmp", buildBmp, pictureWarnings },
	{ "pictures", ".png", "wgp", ".wgp", buildDefaultWgp, pictureWarnings },
	{ "animations", ".spr.txt", "mov", ".spr", buildSpr, nullptr },
	{ "animations", ".mov.txt", "mov", ".mov", buildMov, nullptr },
	{ "dialogue", ".dlg", "dlg", nullptr, buildCrlfText, nullptr },
	{ "dialogue", ".spr.txt", "wgp", ".spr", buildSpr, nullptr },
	{ "bag", ".png", "bag", ".ico", buildIcon, nullptr },
	{ "films", "", "DATA", ".AVI", buildDefaultFilm, nullptr },
};

// Folders whose every file should be a source: anything else there is
// likely a misnamed one. The other folders also hold the images and
// scripts their sources name.
const char *const kStrictFolders[] = { "scenes", "pictures", "bag" };

// A folder that is missing or cannot be read gives an empty list, so callers may ask for folders
// that exist in only one tree. Directory order is unspecified; sorting keeps the order of builds
// and messages the same from run to run.
std::vector<std::string> sortedEntries(const fs::path &dir, bool wantDirectories) {
	std::vector<std::string> names;
	std::error_code ec;
	for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
		std::error_code typeEc;
		if (it->is_directory(typeEc) == wantDirectories) {
			names.push_back(it->path().filename().string());
		}
	}
	std::sort(names.begin(), names.end());
	return names;
}

// The entries of both folders, each name once, sorted.
std::vector<std::string> entriesOfBoth(const std::string &a, const std::string &b, bool wantDirectories) {
	std::vector<std::string> names = sortedEntries(a, wantDirectories);
	for (const std::string &n : sortedEntries(b, wantDirectories)) {
		if (!std::binary_search(names.begin(), names.end(), n)) {
			names.push_back(n);
		}
	}
	std::sort(names.begin(), names.end());
	return names;
}

bool isFile(const std::string &path) {
	std::error_code ec;
	return fs::is_regular_file(path, ec);
}

// A generator script is run by the interpreter its name ends with.
const char *scriptInterpreter(const std::string &name) {
	// "make-" and a three-letter extension take 8 characters, so at least one must stand between
	// them: "make-.sh" is refused and "make-a.sh" accepted. Callers also use the null result as
	// the test for a file that is no generator script.
	if (name.size() <= 8 || name.compare(0, 5, "make-") != 0) {
		return nullptr;
	}
	if (hasSuffix(name, ".sh")) {
		return "bash";
	}
	if (hasSuffix(name, ".py")) {
		return "python3";
	}
	return nullptr;
}

class GameBuilder {
public:
	GameBuilder(const std::string &srcDir, const std::string &dataDir, const std::string &musicDir,
		const std::string &generatedDir, const std::string &kitPath)
		: _srcDir(srcDir), _dataDir(dataDir), _musicDir(musicDir), _genDir(generatedDir), _kitPath(kitPath) {}

	~GameBuilder() {
		// Only a temporary folder made by makeGeneratedDir is deleted; one the caller named is
		// kept with its contents. A failed removal is ignored.
		if (_ownGenDir) {
			std::error_code ec;
			fs::remove_all(_genDir, ec);
		}
	}

	// The order is fixed: the generated folder must exist before the scripts fill it, and the
	// scripts must have finished before the folders of both trees are listed.
	GameBuild run() {
		std::error_code ec;
		if (!fs::is_directory(_srcDir, ec)) {
			_result.errors.push_back("'" + _srcDir + "' is not a folder of game sources");
			return _result;
		}
		if (!makeGeneratedDir()) {
			return _result;
		}
		runScripts();
		// Sources in either tree may name files of the other's same folder.
		std::vector<std::unique_ptr<SourceFolderFallback>> fallbacks;
		// Each folder is registered in both directions. The vector keeps these objects alive until
		// run returns, and so through all the builds below.
		for (const std::string &folder : entriesOfBoth(_srcDir, _genDir, true)) {
			fallbacks.emplace_back(new SourceFolderFallback(_srcDir + "/" + folder, _genDir + "/" + folder));
			fallbacks.emplace_back(new SourceFolderFallback(_genDir + "/" + folder, _srcDir + "/" + folder));
		}
		for (const std::string &folder : entriesOfBoth(_srcDir, _genDir, true)) {
			buildFolder(folder);
		}
		// No rule of the dialogue folder takes a plain ".png", so buildFolder passes over this
		// picture and it is built here. The result is ignored because the frame is optional.
		buildSpecial("dialogue/frame.png", [this](const std::string &src) {
			buildPackedImage(src, _dataDir + "/wgp/frame.spr");
		});
		if (!buildSpecial("common/common.txt", [this](const std::string &src) { buildCommon(src, _dataDir); })) {
			_result.warnings.push_back("'" + _srcDir + "/common/common.txt' is missing: the game will have no bag and no status display");
		}
		return _result;
	}

private:
	bool makeGeneratedDir() {
		std::error_code ec;
		if (_genDir.empty()) {
			std::string tmpl = (fs::temp_directory_path(ec) / "qxkit-build-XXXXXX").string();
			// mkdtemp writes the final name over the X characters, so it needs a writable string.
			// Ownership is recorded only after it succeeds, which keeps the destructor away from
			// anything not made here.
			if (!mkdtemp(&tmpl[0])) {
				_result.errors.push_back("cannot make a temporary folder for the generated sources");
				return false;
			}
			_genDir = tmpl;
			_ownGenDir = true;
		} else if (!fs::create_directories(_genDir, ec) && ec) {
			_result.errors.push_back("cannot create '" + _genDir + "': " + ec.message());
			return false;
		}
		return true;
	}

	// The source of that name: the author's, else the generated one. A name
	// in both is a mistake: one would silently hide the other.
	std::string findSource(const std::string &rel) {
		const std::string own = _srcDir + "/" + rel;
		const std::string generated = _genDir + "/" + rel;
		// A name found in both trees gives the same empty result as one found in neither, but
		// leaves an error behind. Callers need only test for empty.
		if (isFile(own) && isFile(generated)) {
			_result.errors.push_back("'" + own + "' is also made by a generator script (as '" + generated + "')");
			return "";
		}
		return isFile(own) ? own : isFile(generated) ? generated : "";
	}

	// As findSource, for a look at a source: a name in both trees is reported
	// when the source itself is built.
	std::string anySource(const std::string &rel) const {
		const std::string own = _srcDir + "/" + rel;
		return isFile(own) ? own : isFile(_genDir + "/" + rel) ? _genDir + "/" + rel : "";
	}

	void buildFolder(const std::string &folder) {
		bool strict = false;
		for (const char *f : kStrictFolders) {
			strict = strict || folder == f;
		}
		for (const std::string &name : entriesOfBoth(_srcDir + "/" + folder, _genDir + "/" + folder, false)) {
			const BuildRule *rule = scriptInterpreter(name) ? nullptr : findRule(folder, name);
			if (!rule) {
				if (strict && !scriptInterpreter(name)) {
					_result.warnings.push_back("'" + _srcDir + "/" + folder + "/" + name +
						"' is not a source this folder holds; not built");
				}
				continue;
			}
			const std::string src = findSource(folder + "/" + name);
			if (src.empty()) {
				continue;
			}
			std::string outName = name;
			if (!*rule->suffix) {
				outName = filmName(name) + rule->outSuffix;
			} else if (rule->outSuffix) {
				outName = name.substr(0, name.size() - strlen(rule->suffix)) + rule->outSuffix;
			}
			attempt([&] {
				const std::string out = _dataDir + "/" + rule->outDir + "/" + outName;
				if (rule->build == buildSpr && folder == "animations") {
					buildSpriteSet(name, src, out);
					return;
				}
				rule->build(src, out);
				if (rule->warnings) {
					const std::vector<std::string> w = rule->warnings(src);
					_result.warnings.insert(_result.warnings.end(), w.begin(), w.end());
				}
			});
		}
	}

	// A sprite set is drawn in the palette of the picture its animations name:
	// frame PNG files are mapped onto it, as qxkit spr --palette does, and
	// refused where a colour has nothing near there. Sets whose animations
	// name pictures of other palettes, or none the build has, stay as drawn.
	void buildSpriteSet(const std::string &name, const std::string &src, const std::string &out) {
		const std::string picture = pictureOfSpriteSet(name);
		if (picture.empty()) {
			buildSpr(src, out);
			return;
		}
		TargetPalette target;
		target.name = picture;
		const Picture pic = readPng(picture);
		std::copy(pic.palette, pic.palette + 256, target.palette);
		target.farthest = kFarthestMappedColor;
		buildSprInPalette(src, out, &target);
		_result.warnings.insert(_result.warnings.end(), target.notes.begin(), target.notes.end());
	}

	// The picture source ("pictures/room.png") of the one palette the
	// animations naming the set (NAME.spr.txt) are drawn on; empty when they
	// name none or pictures of different palettes.
	std::string pictureOfSpriteSet(const std::string &name) {
		const std::string spr = lowerCase(name.substr(0, name.size() - strlen(".spr.txt")) + ".spr");
		std::string found;
		const Color *palette = nullptr;
		Picture first;
		for (const std::string &movName : entriesOfBoth(_srcDir + "/animations", _genDir + "/animations", false)) {
			if (!hasSuffix(movName, ".mov.txt")) {
				continue;
			}
			std::string sprName, wgpName;
			if (!readAnimationNames(anySource("animations/" + movName), sprName, wgpName) || lowerCase(sprName) != spr) {
				continue;
			}
			const std::string picture = pictureSource(wgpName);
			if (picture.empty()) {
				return "";
			}
			try {
				const Picture pic = readPng(picture);
				if (palette && !std::equal(pic.palette, pic.palette + 256, palette, [](Color a, Color b) {
						return a.r == b.r && a.g == b.g && a.b == b.b;
					})) {
					return "";
				}
				if (!palette) {
					first = pic;
					palette = first.palette;
					found = picture;
				}
			} catch (const KitError &) {
				return "";
			}
		}
		return found;
	}

	// The "spr" and "wgp" names of an animation source, read without building it.
	static bool readAnimationNames(const std::string &path, std::string &sprName, std::string &wgpName) {
		if (path.empty()) {
			return false;
		}
		const std::vector<uint8_t> bytes = readFileBytes(path);
		std::string line;
		for (size_t i = 0; i <= bytes.size(); ++i) {
			const char c = i < bytes.size() ? (char)bytes[i] : '\n';
			if (c != '\n') {
				line += c;
				continue;
			}
			char key[16], value[256];
			if (sscanf(line.c_str(), " %15s %255s", key, value) == 2) {
				if (strcmp(key, "spr") == 0) {
					sprName = value;
				} else if (strcmp(key, "wgp") == 0) {
					wgpName = value;
				}
			}
			line.clear();
		}
		return !sprName.empty() && !wgpName.empty();
	}

	// The picture source a data name ("..\wgp\room.wgp") is built from; empty when there is none.
	std::string pictureSource(const std::string &wgpName) {
		const size_t cut = wgpName.find_last_of("\\/");
		const std::string base = lowerCase(cut == std::string::npos ? wgpName : wgpName.substr(cut + 1));
		const size_t dot = base.rfind('.');
		if (dot == std::string::npos) {
			return "";
		}
		const std::string stem = base.substr(0, dot), ext = base.substr(dot);
		const std::string wanted = ext == ".bmp" ? stem + ".bmp.png" : ext == ".wgp" ? stem + ".png" : "";
		for (const std::string &n : entriesOfBoth(_srcDir + "/pictures", _genDir + "/pictures", false)) {
			if (!wanted.empty() && lowerCase(n) == wanted) {
				return anySource("pictures/" + n);
			}
		}
		return "";
	}

	static const BuildRule *findRule(const std::string &folder, const std::string &name) {
		for (const BuildRule &r : kBuildRules) {
			if (folder == r.folder && hasSuffix(name, r.suffix)) {
				return &r;
			}
		}
		return nullptr;
	}

	// The result says whether a source was found, not whether it was built. A build that throws is
	// recorded by attempt and still gives true, so run does not also call the file missing.
	template <typename Fn>
	bool buildSpecial(const std::string &rel, Fn build) {
		const std::string src = findSource(rel);
		if (src.empty()) {
			return false;
		}
		attempt([&] { build(src); });
		return true;
	}

	// Catches everything derived from std::exception, so errors of the standard library also
	// become one entry in the list. The count rises only when build returns normally.
	template <typename Fn>
	void attempt(Fn build) {
		try {
			build();
			++_result.filesBuilt;
		} catch (const std::exception &e) {
			_result.errors.push_back(e.what());
		}
	}

	// Scripts make what the kit has no source format for: sounds, music,
	// films, and sources drawn by a program. Each gets the absolute output
	// folders, so it may run from its own folder.
	void runScripts() {
		std::vector<std::string> scripts;
		for (const std::string &name : sortedEntries(_srcDir, false)) {
			if (scriptInterpreter(name)) {
				scripts.push_back(name);
			}
		}
		// Scripts are looked for in the source folder and one level below it, not deeper.
		for (const std::string &folder : sortedEntries(_srcDir, true)) {
			for (const std::string &name : sortedEntries(_srcDir + "/" + folder, false)) {
				if (scriptInterpreter(name)) {
					scripts.push_back(folder + "/" + name);
				}
			}
		}
		// The whole relative path decides the order, so top-level scripts do not run first:
		// "bag/make-icons.py" comes before "make-music.sh". A script that uses another's output
		// depends on this.
		std::sort(scripts.begin(), scripts.end());
		std::error_code ec;
		const std::string data = fs::absolute(_dataDir, ec).string();
		const std::string music = fs::absolute(_musicDir, ec).string();
		const std::string generated = fs::absolute(_genDir, ec).string();
		// Made up front so that scripts can write at once; makeGeneratedDir has already made the
		// third folder.
		fs::create_directories(data, ec);
		fs::create_directories(music, ec);
		for (const std::string &rel : scripts) {
			const fs::path path = fs::absolute(_srcDir + "/" + rel, ec);
			const std::string name = path.filename().string();
			// The script's own arguments are the data, music and generated folders, in that order,
			// and the environment variable QXKIT holds the kit's path. Existing generator scripts
			// rely on both.
			const ProcessResult r = runProgram({ scriptInterpreter(name), name, data, music, generated },
				path.parent_path().string(), { "QXKIT=" + _kitPath }, false);
			// A failed script adds an error but stops neither the scripts after it nor the builds.
			if (r.status == 0) {
				++_result.scriptsRun;
			} else if (r.status < 0) {
				_result.errors.push_back("'" + _srcDir + "/" + rel + "' could not be run or was stopped");
			} else {
				_result.errors.push_back("'" + _srcDir + "/" + rel + "' failed with exit status " + std::to_string(r.status));
			}
		}
	}

	const std::string _srcDir, _dataDir, _musicDir;
	// Not const like its neighbours, because makeGeneratedDir stores the temporary folder's path
	// here when the caller gave none.
	std::string _genDir;
	bool _ownGenDir = false;
	const std::string _kitPath;
	GameBuild _result;
};

} // namespace

void buildWgp(const std::string &png, const std::string &out, size_t chunkBytes) {
	writeOutput(out, writeWgp(readPng(png), chunkBytes));
}

void buildBmp(const std::string &png, const std::string &out) {
	writeOutput(out, writeBmp(readPng(png)));
}

void buildSpr(const std::string &source, const std::string &out) {
	buildSprInPalette(source, out, nullptr);
}

void buildSprInPalette(const std::string &source, const std::string &out, TargetPalette *target) {
	const SpriteSet set = loadSpriteSource(source, target);
	refuseProblems(spriteSetProblems(set, source), source);
	writeOutput(out, writeSpr(set));
}

namespace {

std::string offsetText(size_t offset) {
	char text[32];
	snprintf(text, sizeof(text), "0x%zx", offset);
	return text;
}

} // namespace

std::vector<std::string> animationSpriteSetProblems(const Animation &anim, const SpriteSet &set) {
	std::vector<std::string> problems;
	const int motions = (int)set.motions.size();
	// Worded as qxkit check words the same mistakes.
	const auto checkMotion = [&](const std::string &who, int motion, int frame) {
		if (motion < 1 || motion > motions) {
			problems.push_back(who + "motion " + std::to_string(motion) + " of a sprite set of " + std::to_string(motions) + " motions");
			return;
		}
		const int frames = (int)set.motions[motion - 1].frames.size();
		if (frame < 1 || frame > frames) {
			problems.push_back(who + "frame " + std::to_string(frame) + " of motion " + std::to_string(motion) + ", which has " +
				std::to_string(frames) + " frames");
		}
	};
	for (const MovObject &o : anim.objects) {
		checkMotion("Object '" + o.name + "' starts with ", o.motion ? (int16_t)*o.motion : 1, o.frame ? (int16_t)*o.frame : 1);
	}
	std::vector<ScriptOperandRef> refs;
	std::string err;
	if (!scriptOperands(anim.script.data(), anim.script.size(), refs, err)) {
		return problems;
	}
	// An operator's operands come in order: the object, the motion, the frame.
	for (size_t i = 0; i + 1 < refs.size(); ++i) {
		const ScriptOperandRef &obj = refs[i];
		const MotionOperator *op = obj.condition ? nullptr : findMotionOperator(obj.opcode);
		if (!op || obj.operandIndex != 0 || obj.isText || obj.value != 0 || refs[i + 1].operandIndex != 1) {
			continue;
		}
		const bool frameGiven = op->hasFrame && i + 2 < refs.size() && refs[i + 2].operandIndex == 2;
		checkMotion("script, byte " + offsetText(refs[i + 1].offset) + ": ", refs[i + 1].value, frameGiven ? refs[i + 2].value : 1);
	}
	return problems;
}

// Looks for object names in the script that differ from an object of this animation only in case:
// "HERO" is reported when the object is "Hero". A name that matches none even without regard to
// case gives no warning.
std::vector<std::string> animationWarnings(const Animation &anim) {
	std::vector<std::string> warnings;
	std::vector<ScriptOperandRef> refs;
	std::string err;
	if (!scriptOperands(anim.script.data(), anim.script.size(), refs, err)) {
		return warnings;
	}
	for (const ScriptOperandRef &r : refs) {
		// Conditions and operators are looked up separately, so the opcode alone does not identify
		// the layout. The null test below must come before the operand's kind is read.
		const ScriptOpcodeLayout *layout = r.condition ? ScriptOpcodeLayouts::findCondition(r.opcode) : ScriptOpcodeLayouts::findOperator(r.opcode);
		if (!r.isText || !layout || layout->operands[r.operandIndex] != kOperandObject) {
			continue;
		}
		for (const MovObject &o : anim.objects) {
			if (o.name != r.text && strcasecmp(o.name.c_str(), r.text.c_str()) == 0) {
				warnings.push_back("script, byte " + offsetText(r.offset) + ": \"" + r.text + "\" never matches the object " + o.name +
					": names in scripts keep their case");
			}
		}
	}
	return warnings;
}

namespace {

// The engine reads the sprite set from the animation's folder, in any case.
std::string spriteSetBeside(const std::string &out, const std::string &sprName) {
	const fs::path dir = fs::path(out).parent_path();
	std::error_code ec;
	// A bare file name has an empty parent path, which cannot be listed, so the current folder
	// stands in for it.
	for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end; it.increment(ec)) {
		if (strcasecmp(it->path().filename().string().c_str(), sprName.c_str()) == 0) {
			return it->path().string();
		}
	}
	return "";
}

} // namespace

// The sprite set must be built before the animation for the motions to be checked. A missing set
// is only a warning and the animation is still built, while an unreadable or unsuitable one
// throws.
void buildMovChecked(const std::string &source, const std::string &out, std::vector<std::string> &warnings) {
	const Animation anim = loadAnimationSource(source);
	const std::string spr = spriteSetBeside(out, anim.sprName);
	if (spr.empty()) {
		warnings.push_back("'" + anim.sprName + "' is not beside '" + out + "', where the engine looks for it: the motions are not checked");
	} else {
		const std::vector<uint8_t> bytes = readFileBytes(spr);
		SpriteSet set;
		try {
			set = spriteSetOf(readSprFile(bytes.data(), bytes.size()));
		} catch (const KitError &e) {
			// The reader is handed bytes alone and cannot know the file, so its message gets the
			// path here.
			throw KitError("'" + spr + "': " + e.what());
		}
		refuseProblems(animationSpriteSetProblems(anim, set), source);
	}
	const std::vector<std::string> more = animationWarnings(anim);
	warnings.insert(warnings.end(), more.begin(), more.end());
	// Comes last, so that nothing is written for an animation refused above. It loads the source
	// again and applies animationProblems; if that throws, the warnings added so far remain in the
	// caller's list.
	buildMov(source, out);
}

std::vector<std::string> pictureWarnings(const std::string &png) {
	std::vector<std::string> warnings;
	const Color c = readPng(png).palette[0];
	if (c.r != 0 || c.g != 0 || c.b != 0) {
		warnings.push_back("'" + png + "': palette index 0 is (" + std::to_string(c.r) + "," + std::to_string(c.g) + "," +
			std::to_string(c.b) + "), but the engine always shows index 0 as black");
	}
	return warnings;
}

// Checks only what the animation shows by itself, without looking at the sprite set. The rule
// table uses this form, so it does not matter there whether the set is built first.
void buildMov(const std::string &source, const std::string &out) {
	const Animation anim = loadAnimationSource(source);
	refuseProblems(animationProblems(anim), source);
	writeOutput(out, writeMov(anim));
}

// Takes the data folder instead of an output path because one source yields several files, which
// saveCommonFiles places.
void buildCommon(const std::string &source, const std::string &dataDir) {
	const CommonFiles files = loadCommonSource(source);
	refuseProblems(commonFilesProblems(files), source);
	std::string err;
	if (!saveCommonFiles(dataDir, files, &err)) {
		throw KitError(err);
	}
}

void buildPackedImage(const std::string &image, const std::string &out) {
	const Image img = loadImageSpec(image, "");
	// The limit is on the expanded size, so good compression does not help. With 65535 bytes and
	// the 4 added here, 65531 pixels pass and 65532 are refused.
	if (4 + img.pixels.size() > kDecodeBufferSize) {
		throw KitError("'" + image + "' expands to more than the engine's 65535-byte decode buffer");
	}
	writeOutput(out, writePackedImage(img));
}

void buildIcon(const std::string &image, const std::string &out) {
	writeOutput(out, encodeFrameImage(loadImageSpec(image, "")));
}

// Makes line ends uniform whether the source has LF, CR LF or a mixture: "a\nb\r\n" becomes
// "a\r\nb\r\n". A last line without a line feed stays without one.
void buildCrlfText(const std::string &source, const std::string &out) {
	const std::vector<uint8_t> in = readFileBytes(source);
	std::vector<uint8_t> text;
	// Leaves room for one added byte in sixteen. Text with shorter lines only costs a
	// reallocation.
	text.reserve(in.size() + in.size() / 16);
	for (size_t i = 0; i < in.size(); ++i) {
		// The look back is into the input, where an existing pair is still recognisable; the test
		// for 0 guards a file that starts with a line feed.
		if (in[i] == '\n' && (i == 0 || in[i - 1] != '\r')) {
			text.push_back('\r');
		}
		text.push_back(in[i]);
	}
	writeOutput(out, text);
}

GameBuild buildGame(const std::string &srcDir, const std::string &dataDir, const std::string &musicDir,
	const std::string &generatedDir, const std::string &kitPath) {
	// The builder is a temporary: its destructor runs once the result has been copied out. A
	// generated folder of its own is therefore gone when the caller reads the messages, though
	// they may still name files in it.
	return GameBuilder(srcDir, dataDir, musicDir, generatedDir, kitPath).run();
}

} // namespace kit
