// The files loaded once for the whole run: "..\corvane.ovr" (the game-over
// overlay), "..\corvane.wgp" (the bag picture) and "..\corvane.spr" (the
// chain of bag and status images), for the full and the demo version.
#ifndef KIT_COMMON_H
#define KIT_COMMON_H

#include <string>
#include <vector>

#include "kit/image.h"

namespace kit {

enum {
	kCommonChainFull = 182,
	kCommonChainDemo = 171
};

// The images of the chain by role. The demo's chain leaves out the sword
// icon and the ten weapon-area images; the writer skips them there.
struct CommonImages {
	Image actionIcons[3];          // selected forms of the three bag actions
	Image lifeBar[11][12];         // level, then animation frame
	Image bagObjectArea[10];       // object slot frame, then its highlight
	Image weaponIcons[14];
	Image ammoIcons[2][5];         // row, then count
	Image swordIcon;               // full version only
	Image iconBackground;
	Image lifeBarPanel;
	Image bagWeaponArea[10];       // full version only
};

// The chain is these groups in this order; each group's images stand in
// memory one after the other, from commonGroupImages on.
struct CommonGroup {
	const char *name; // as in the common source files
	int count;
	bool fullOnly;
};

extern const CommonGroup kCommonGroups[];
extern const int kCommonGroupCount;
Image *commonGroupImages(CommonImages &images, int group);

struct CommonFiles {
	bool demo = false;
	Picture bagPicture;            // corvane.wgp
	Image overlay;                 // corvane.ovr, full version only
	CommonImages images;           // corvane.spr
};

// The images in chain order: 182 for the full version, 171 for the demo.
std::vector<Image> commonChain(const CommonImages &images, bool demo);
// The roles of a chain read back; throws unless it has 182 or 171 images.
CommonImages commonImagesOf(const std::vector<Image> &chain, bool *demo);

std::vector<uint8_t> writeCommonSpr(const CommonImages &images, bool demo);
// Writes corvane.wgp and corvane.spr, and corvane.ovr for the full version,
// at the root of dataDir, where the engine's "..\corvane.*" names lead.
bool saveCommonFiles(const std::string &dataDir, const CommonFiles &files, std::string *err = nullptr);

// Every image filled with a colour of its own (1, 2, ... in chain order) and
// a size from its role, and a plain bag picture: a complete set to start from.
CommonFiles sampleCommonFiles(bool demo);

// What would break the engine's limits: corvane.spr larger than the 65535
// bytes it is read into.
std::vector<std::string> commonFilesProblems(const CommonFiles &files);

} // namespace kit

#endif // KIT_COMMON_H
