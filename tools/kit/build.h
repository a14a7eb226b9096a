// Building data files from their sources: one file at a time, as the qxkit
// commands of the same names do, or a whole game from a folder of sources
// laid out by the conventions of tools/kit/README.md ("Building a game").
#ifndef KIT_BUILD_H
#define KIT_BUILD_H

#include <cstddef>
#include <string>
#include <vector>

#include "kit/picture.h"
#include "kit/source.h"

namespace kit {

// Each throws a KitError naming the source (and its line) when the source is
// wrong or the result would break the engine's limits; nothing is written then.
void buildWgp(const std::string &png, const std::string &out, size_t chunkBytes = kWgpDefaultChunkBytes);
void buildBmp(const std::string &png, const std::string &out);
void buildSpr(const std::string &source, const std::string &out);
// The same with its frame PNG files mapped onto the palette of the picture
// they are drawn on (TargetPalette, kit/source.h), which notes each one mapped.
void buildSprInPalette(const std::string &source, const std::string &out, TargetPalette *target);
// buildMov, checked against the sprite set beside `out` when it is built
// already (animationSpriteSetProblems refuses), with animationWarnings and a
// warning when the sprite set is not there, in `warnings`.
void buildMovChecked(const std::string &source, const std::string &out, std::vector<std::string> &warnings);
// What an animation would get wrong with the sprite set it names, which the
// engine reads from the animation's own folder: objects starting with a
// motion or frame the set does not have, and the script's set_motion and
// set_motion_frame on its own objects likewise. Refused.
std::vector<std::string> animationSpriteSetProblems(const Animation &anim, const SpriteSet &set);
// What would silently do nothing: a script name that differs only in letter
// case from an object of the animation (the engine compares scripts' names exactly).
std::vector<std::string> animationWarnings(const Animation &anim);
// What a picture will not show as its PNG file does: palette index 0, which
// the engine always shows as black.
std::vector<std::string> pictureWarnings(const std::string &png);
void buildMov(const std::string &source, const std::string &out);
// corvane.wgp, corvane.spr and, for the full version, corvane.ovr in dataDir.
void buildCommon(const std::string &source, const std::string &dataDir);
// A single packed image ("..\wgp\frame.spr") from an IMAGE (a PNG or solid:WxH:C).
void buildPackedImage(const std::string &image, const std::string &out);
void buildIcon(const std::string &image, const std::string &out);
// A copy with CR LF line ends whatever the source uses, as the engine's
// scene and dialogue parsers need.
void buildCrlfText(const std::string &source, const std::string &out);

struct GameBuild {
	int filesBuilt = 0;              // data files written by the kit itself
	int scriptsRun = 0;              // generator scripts that ran to the end
	std::vector<std::string> warnings;
	std::vector<std::string> errors; // one a failed source or script, each naming it
};

// Runs the generator scripts of srcDir (with kitPath in their QXKIT
// variable), then builds every source of srcDir and every source they wrote
// into generatedDir (a temporary folder, removed afterwards, when empty) into
// dataDir and musicDir. A failed source is reported and the others are still
// built, so one run lists every mistake.
GameBuild buildGame(const std::string &srcDir, const std::string &dataDir, const std::string &musicDir,
	const std::string &generatedDir, const std::string &kitPath);

} // namespace kit

#endif // KIT_BUILD_H
