// The readable source files from which qxkit builds sprite sets, animation
// files and the common files. tools/kit/README.md describes their lines.
// File names inside a source are relative to the source's own directory.
// Every loader throws a KitError "<file>:<line>: <problem>".
#ifndef KIT_SOURCE_H
#define KIT_SOURCE_H

#include <string>

#include "kit/animation.h"
#include "kit/common.h"
#include "kit/sprite.h"

namespace kit {

// Where a file name that a source in baseDir gives is read from: beside the
// source, or, when it is not there, in the folder a live
// SourceFolderFallback names for baseDir.
std::string sourceFilePath(const std::string &name, const std::string &baseDir);

// While one lives, names that sources in `folder` give and that are not
// there are looked for in `alsoIn`: a game build pairs each folder of the
// sources with the same folder of the generated ones. Not thread-safe.
class SourceFolderFallback {
public:
	SourceFolderFallback(const std::string &folder, const std::string &alsoIn);
	~SourceFolderFallback();
	SourceFolderFallback(const SourceFolderFallback &) = delete;
	SourceFolderFallback &operator=(const SourceFolderFallback &) = delete;
};

// An image named in a source: a PNG file, or "solid:WxH:COLOR" of at most
// kImageMaxSide pixels a side and kImageMaxPixels in all.
Image loadImageSpec(const std::string &spec, const std::string &baseDir);

// The palette of the picture a sprite set is drawn on. Frame PNG files whose
// colours it holds at other indexes (or lacks) are mapped onto it, each such
// frame noted in `notes` ("FILE:LINE: ..."). With a farthest distance, a
// frame with a colour farther than that from every colour of the palette
// (colorDistance) is refused, named by its line.
struct TargetPalette {
	std::string name;
	Color palette[256];
	std::vector<std::string> notes;
	int farthest = -1; // none: every colour goes to the nearest
};

SpriteSet parseSpriteSource(const std::string &text, const std::string &fileName, const std::string &baseDir,
	TargetPalette *target = nullptr);
Animation parseAnimationSource(const std::string &text, const std::string &fileName, const std::string &baseDir);
CommonFiles parseCommonSource(const std::string &text, const std::string &fileName, const std::string &baseDir);

SpriteSet loadSpriteSource(const std::string &path, TargetPalette *target = nullptr);
Animation loadAnimationSource(const std::string &path);
CommonFiles loadCommonSource(const std::string &path);

} // namespace kit

#endif // KIT_SOURCE_H
