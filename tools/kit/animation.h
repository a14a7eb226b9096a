// Animation files (MOV): the names of a sprite set and a picture, sounds,
// boxes, objects with their tagged fields, and the object script.
#ifndef KIT_ANIMATION_H
#define KIT_ANIMATION_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/script_asm.h"

namespace kit {

enum {
	kMovSignature = 0x354D,

	kMovSectionSounds = 1,
	kMovSectionBoxes = 2,
	kMovSectionObject = 3,
	kMovSectionScript = 4,
	kMovSectionMotionOffset = 5,

	kObjectTagEnd = 0,
	kObjectTagClass = 2000,
	kObjectTagMode = 3000,
	kObjectTagPosition = 3500,
	kObjectTagZ = 4000,
	kObjectTagFlip = 4500,
	kObjectTagFrame = 5000,
	kObjectTagMotion = 5500,
	kObjectTagVar = 6000,

	// Destination sizes in the engine, terminating zero included.
	kMovFileNameCapacity = 128,
	kObjectNameCapacity = 20,
	kSoundNameCapacity = 40,
	kAnimationNameCapacity = 20,
	kObjectVarCount = 10,
	kBoxSetCount = 20,
	kBoxesPerSet = 10
};

struct MovBox {
	uint16_t set = 1; // 1 to 20; 0 would end the list
	uint8_t state = 0;
	int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct ObjectVar {
	uint16_t index = 0;
	uint16_t value = 0;
};

// A tag the named fields do not cover, written as it stands: the tag, then its words.
struct RawTag {
	uint16_t tag = 0;
	std::vector<uint16_t> words;
};

// Each field that is set becomes one tag, written in increasing tag order.
// frame and motion are counted from 1 as in the file: the engine subtracts 1.
struct MovObject {
	std::string name;
	std::optional<std::string> className;  // 2000
	std::optional<uint16_t> mode;          // 3000
	uint16_t modeRndMul = 0;               // 3000, second value, written only for mode 2
	std::optional<uint16_t> x, y;          // 3500, both or neither
	std::optional<uint16_t> z;             // 4000
	std::optional<uint16_t> flip;          // 4500
	std::optional<uint16_t> frame;         // 5000
	std::optional<uint16_t> motion;        // 5500
	std::vector<ObjectVar> vars;           // 6000, one tag each
	std::vector<RawTag> rawTags;           // after all of the above
};

struct Animation {
	std::string sprName;
	std::string wgpName;
	uint16_t speed = 0;
	std::vector<std::string> sounds;       // one sound section when not empty
	std::vector<MovBox> boxes;             // one box section when not empty
	std::vector<MovObject> objects;        // one object section each
	std::optional<uint16_t> motionOffset;  // section 5
	// Whole sections (type word included) written after the others and before
	// the script, for layouts the fields above do not cover.
	std::vector<std::vector<uint8_t>> rawSections;
	std::vector<uint8_t> script;           // the object script bytecode
	// Read from a source: the file of the script and its lines, and the line
	// of each object's "object" line and of each "sound" line, in their order.
	std::string scriptFile;
	std::vector<ScriptLineMark> scriptLines;
	std::vector<int> objectLines;
	std::vector<int> soundLines;
};

// Sections in the order sounds, boxes, objects, motion offset, raw sections,
// then the script, which ends the file.
std::vector<uint8_t> writeMov(const Animation &anim);
bool saveMov(const std::string &path, const Animation &anim, std::string *err = nullptr);

// One object tag as read back.
struct MovTag {
	uint16_t tag = 0;
	std::vector<uint16_t> words;
	std::string text; // tag 2000
};

struct MovObjectRecord {
	std::string name;
	std::vector<MovTag> tags; // in file order, tag 0 left out
};

struct MovFile {
	uint16_t signature = 0;
	std::string sprName;
	std::string wgpName;
	uint16_t speed = 0;
	std::vector<uint16_t> sectionTypes; // in file order, the script's included
	std::vector<std::string> sounds;
	std::vector<MovBox> boxes;
	std::vector<MovObjectRecord> objects;
	std::vector<uint16_t> motionOffsets;
	std::vector<uint8_t> script;
	size_t trailingBytes = 0;           // after the script, which no loader reads
};

// Reads the file as the engine does, stopping after the script; an unknown
// section type or tag throws.
MovFile readMovFile(const uint8_t *data, size_t size);
// The fields of a file read back; tags the fields cannot hold go to rawTags.
Animation animationOf(const MovFile &file);

// Statements of a script block, counted along their end offsets; throws when
// an end offset does not lead forward to the block's end.
size_t countScriptStatements(const uint8_t *script, size_t size);

// What would break the engine's limits, one line each: names longer than
// their destinations, box sets outside 1 to 20, variable indexes of 10 or more.
std::vector<std::string> animationProblems(const Animation &anim);

} // namespace kit

#endif // KIT_ANIMATION_H
