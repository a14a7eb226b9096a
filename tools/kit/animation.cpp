/*
 * Turns animations into the byte layout of a mov file and back. Writing goes straight from an
 * Animation to bytes, while reading takes two steps: readMovFile records sections and tags as they
 * stand in the file, then animationOf folds that record into an Animation, where a later single
 * value replaces an earlier one. Malformed data and values the layout cannot hold raise KitError.
 * Fixed capacities are a separate matter: animationProblems returns them as messages, and the
 * writer does not call it.
 */
#include "kit/animation.h"

#include <initializer_list>
#include <map>

#include "kit/bytes.h"

namespace kit {

namespace {

// No word count is stored, so the caller must pass exactly as many words as readObject expects for
// the tag; one too many would be read as the next tag.
void writeTag(ByteWriter &out, uint16_t tag, std::initializer_list<uint16_t> words) {
	out.u16(tag);
	for (uint16_t w : words) {
		out.u16(w);
	}
}

void writeObject(ByteWriter &out, const MovObject &obj) {
	out.u16(kMovSectionObject);
	out.countedString(obj.name, "object name");
	if (obj.className) {
		out.u16(kObjectTagClass);
		out.countedString(*obj.className, "class name");
	}
	if (obj.mode) {
		// The multiplier goes out only with mode 2, because readObject looks for a second word
		// only then. With another mode, modeRndMul is dropped.
		if (*obj.mode == 2) {
			writeTag(out, kObjectTagMode, {*obj.mode, obj.modeRndMul});
		} else {
			writeTag(out, kObjectTagMode, {*obj.mode});
		}
	}
	if (obj.x.has_value() != obj.y.has_value()) {
		throw KitError("object '" + obj.name + "': a position needs both x and y");
	}
	if (obj.x) {
		writeTag(out, kObjectTagPosition, {*obj.x, *obj.y});
	}
	if (obj.z) {
		writeTag(out, kObjectTagZ, {*obj.z});
	}
	if (obj.flip) {
		writeTag(out, kObjectTagFlip, {*obj.flip});
	}
	if (obj.frame) {
		writeTag(out, kObjectTagFrame, {*obj.frame});
	}
	if (obj.motion) {
		writeTag(out, kObjectTagMotion, {*obj.motion});
	}
	for (const ObjectVar &v : obj.vars) {
		writeTag(out, kObjectTagVar, {v.index, v.value});
	}
	// Raw tags go out unchecked after the known ones. readObject can read them back only if
	// tagWordCount knows the tag and the word count matches.
	for (const RawTag &t : obj.rawTags) {
		out.u16(t.tag);
		for (uint16_t w : t.words) {
			out.u16(w);
		}
	}
	out.u16(kObjectTagEnd);
}

// Words each tag carries after itself; mode 2 carries one more.
int tagWordCount(uint16_t tag) {
	switch (tag) {
	case kObjectTagMode:
	case kObjectTagZ:
	case kObjectTagFlip:
	case kObjectTagFrame:
	case kObjectTagMotion:
		return 1;
	case kObjectTagPosition:
	case kObjectTagVar:
		return 2;
	}
	// Tags carry no length, so an unknown one cannot be skipped; readObject turns this result into
	// an error.
	return -1;
}

// Expects the section type to be consumed already. Tags are kept in file order, repeats included,
// up to the end tag, which is not stored.
MovObjectRecord readObject(ByteReader &in) {
	MovObjectRecord obj;
	obj.name = in.countedString("object name");
	for (;;) {
		// Taken before the tag is read, so that the error gives the offset of the tag itself.
		const size_t at = in.pos();
		MovTag t;
		t.tag = in.u16("object tag");
		if (t.tag == kObjectTagEnd) {
			break;
		}
		if (t.tag == kObjectTagClass) {
			t.text = in.countedString("class name");
		} else {
			const int n = tagWordCount(t.tag);
			if (n < 0) {
				throw KitError("object '" + obj.name + "': unknown tag " + std::to_string(t.tag) + " at offset " + std::to_string(at));
			}
			for (int i = 0; i < n; ++i) {
				t.words.push_back(in.u16("object tag value"));
			}
			// The mode value decides the length: mode 1 gives words {1}, while mode 2 followed by
			// 5 gives {2, 5}.
			if (t.tag == kObjectTagMode && t.words[0] == 2) {
				t.words.push_back(in.u16("object tag value"));
			}
		}
		obj.tags.push_back(t);
	}
	return obj;
}

} // namespace

// Optional sections are left out when empty or unset. The script must come last, since readMovFile
// stops after it and counts whatever follows as trailing bytes.
std::vector<uint8_t> writeMov(const Animation &anim) {
	ByteWriter out;
	out.u16(kMovSignature);
	out.countedString(anim.sprName, "sprite set name");
	out.countedString(anim.wgpName, "picture name");
	out.u16(anim.speed);
	if (!anim.sounds.empty()) {
		out.u16(kMovSectionSounds);
		for (const std::string &s : anim.sounds) {
			if (s.empty()) {
				throw KitError("an empty sound name cannot be stored: a zero length ends the list");
			}
			out.countedString(s, "sound name");
		}
		out.u16(0);
	}
	if (!anim.boxes.empty()) {
		out.u16(kMovSectionBoxes);
		for (const MovBox &b : anim.boxes) {
			if (b.set == 0) {
				throw KitError("a box in set 0 cannot be stored: set 0 ends the list");
			}
			out.u16(b.set);
			out.u8(b.state);
			out.s16(b.x1);
			out.s16(b.y1);
			out.s16(b.x2);
			out.s16(b.y2);
		}
		out.u16(0);
	}
	for (const MovObject &obj : anim.objects) {
		writeObject(out, obj);
	}
	if (anim.motionOffset) {
		out.u16(kMovSectionMotionOffset);
		out.u16(*anim.motionOffset);
	}
	// Each raw section must begin with its own type word, as nothing is added here.
	for (const std::vector<uint8_t> &section : anim.rawSections) {
		out.append(section);
	}
	out.u16(kMovSectionScript);
	out.sizedBlock(anim.script, "script");
	return out.bytes;
}

// The bytes are built before saveBytes is called, so a KitError from writeMov passes to the caller
// as an exception, not through err, and nothing has been written by then.
bool saveMov(const std::string &path, const Animation &anim, std::string *err) {
	return saveBytes(path, writeMov(anim), err);
}

// The signature is stored without being compared to kMovSignature. Sections may come in any order
// and repeat, their contents adding up; only a script section ends the loop normally.
MovFile readMovFile(const uint8_t *data, size_t size) {
	ByteReader in(data, size);
	MovFile file;
	file.signature = in.u16("signature");
	file.sprName = in.countedString("sprite set name");
	file.wgpName = in.countedString("picture name");
	file.speed = in.u16("speed");
	for (;;) {
		const size_t at = in.pos();
		const uint16_t type = in.u16("section type");
		file.sectionTypes.push_back(type);
		switch (type) {
		case kMovSectionSounds:
			// Peeks because countedString has to read the length itself; the closing zero is
			// consumed after the loop.
			while (in.peekU16("sound name length") != 0) {
				file.sounds.push_back(in.countedString("sound name"));
			}
			in.u16("end of sound list");
			break;
		case kMovSectionBoxes:
			for (;;) {
				MovBox b;
				b.set = in.u16("box set");
				// The end mark is the set number alone, with no state or coordinates after it.
				if (b.set == 0) {
					break;
				}
				b.state = in.u8("box state");
				b.x1 = in.s16("box x1");
				b.y1 = in.s16("box y1");
				b.x2 = in.s16("box x2");
				b.y2 = in.s16("box y2");
				file.boxes.push_back(b);
			}
			break;
		case kMovSectionObject:
			file.objects.push_back(readObject(in));
			break;
		case kMovSectionScript: {
			const uint16_t n = in.u16("script size");
			file.script = in.bytes(n, "script");
			file.trailingBytes = in.remaining();
			return file;
		}
		case kMovSectionMotionOffset:
			file.motionOffsets.push_back(in.u16("motion-number offset"));
			break;
		default:
			throw KitError("unknown section type " + std::to_string(type) + " at offset " + std::to_string(at));
		}
	}
}

// Signature, section order and trailing bytes are not carried over, so writing the result back can
// give different bytes from those read.
Animation animationOf(const MovFile &file) {
	Animation anim;
	anim.sprName = file.sprName;
	anim.wgpName = file.wgpName;
	anim.speed = file.speed;
	anim.sounds = file.sounds;
	anim.boxes = file.boxes;
	if (!file.motionOffsets.empty()) {
		// With offsets 3 and then 7 in the file, 7 is kept.
		anim.motionOffset = file.motionOffsets.back();
	}
	anim.script = file.script;
	for (const MovObjectRecord &rec : file.objects) {
		MovObject obj;
		obj.name = rec.name;
		// A repeated tag overwrites the earlier value, except variables, which are all kept in
		// order.
		for (const MovTag &t : rec.tags) {
			switch (t.tag) {
			case kObjectTagClass:
				obj.className = t.text;
				break;
			case kObjectTagMode:
				obj.mode = t.words[0];
				obj.modeRndMul = t.words.size() > 1 ? t.words[1] : 0;
				break;
			case kObjectTagPosition:
				obj.x = t.words[0];
				obj.y = t.words[1];
				break;
			case kObjectTagZ:
				obj.z = t.words[0];
				break;
			case kObjectTagFlip:
				obj.flip = t.words[0];
				break;
			case kObjectTagFrame:
				obj.frame = t.words[0];
				break;
			case kObjectTagMotion:
				obj.motion = t.words[0];
				break;
			case kObjectTagVar:
				obj.vars.push_back(ObjectVar{t.words[0], t.words[1]});
				break;
			// Records made by readObject don't get here, since it throws on tags it does not know.
			default:
				obj.rawTags.push_back(RawTag{t.tag, t.words});
				break;
			}
		}
		anim.objects.push_back(obj);
	}
	return anim;
}

// Each statement starts with a little-endian word giving its end, counted from the start of the
// script, which is also where the next one starts. In a 10-byte script, 4 at offset 0 and 10 at
// offset 4 make two statements. An empty script gives 0.
size_t countScriptStatements(const uint8_t *script, size_t size) {
	size_t count = 0;
	size_t pos = 0;
	while (pos < size) {
		if (size - pos < 2) {
			throw KitError("script statement at offset " + std::to_string(pos) + " is cut off");
		}
		const int16_t end = (int16_t)(script[pos] | (script[pos + 1] << 8));
		// Requiring the end to lie past the start keeps the loop moving forward. The word is
		// signed, so 0x8000 reads as -32768 and is refused here before the cast to size_t.
		if (end <= (int)pos || (size_t)end > size) {
			throw KitError("script statement at offset " + std::to_string(pos) + " ends at " + std::to_string(end) +
				", not between its start and the block's end " + std::to_string(size));
		}
		pos = (size_t)end;
		++count;
	}
	return count;
}

// Collects every problem instead of stopping at the first; an empty result means none of these
// limits is exceeded.
std::vector<std::string> animationProblems(const Animation &anim) {
	std::vector<std::string> problems;
	const auto fits = [&](const std::string &s, size_t capacity, const std::string &what) {
		// One place is kept for the terminating zero: a capacity of 13 would admit 12 characters.
		if (s.size() + 1 > capacity) {
			problems.push_back(what + " '" + s + "' is longer than " + std::to_string(capacity - 1) + " characters");
		}
	};
	fits(anim.sprName, kMovFileNameCapacity, "sprite set name");
	fits(anim.wgpName, kMovFileNameCapacity, "picture name");
	for (const std::string &s : anim.sounds) {
		fits(s, kSoundNameCapacity, "sound name");
	}
	// The engine adds each set's boxes to the scene's group of that number,
	// which holds at most kBoxesPerSet.
	std::map<int, int> boxesOfSet;
	// The count is compared for equality with one past the limit, so an overfull set is reported
	// once, however many boxes follow. Boxes with a set number out of range are not counted.
	for (const MovBox &b : anim.boxes) {
		if (b.set < 1 || b.set > kBoxSetCount) {
			problems.push_back("box set " + std::to_string(b.set) + " is outside 1 to " + std::to_string((int)kBoxSetCount));
		} else if (++boxesOfSet[b.set] == kBoxesPerSet + 1) {
			problems.push_back("box set " + std::to_string(b.set) + " has more than " + std::to_string((int)kBoxesPerSet) + " boxes");
		}
	}
	for (const MovObject &obj : anim.objects) {
		fits(obj.name, kObjectNameCapacity, "object name");
		if (obj.className) {
			fits(*obj.className, kObjectNameCapacity, "class name");
		}
		for (const ObjectVar &v : obj.vars) {
			if (v.index >= kObjectVarCount) {
				problems.push_back("object '" + obj.name + "': variable index " + std::to_string(v.index) + " is 10 or more");
			}
		}
	}
	// Matches the signed end offsets in countScriptStatements: the last statement of a 32768-byte
	// script would need an end of 32768, which reads as negative.
	if (anim.script.size() > 0x7FFF) {
		problems.push_back("script of " + std::to_string(anim.script.size()) + " bytes: offsets past 32767 cannot be addressed");
	}
	return problems;
}

} // namespace kit
