// The bag screen on the headless platform: common files of distinct
// patterned images, a Game whose scene is playable, scripted input acted on
// frame by frame, every shown frame captured, and the expected frames
// composed here from the kit's images.
#ifndef QX_TEST_BAG_RIG_H
#define QX_TEST_BAG_RIG_H

#include <optional>
#include "common/common_rig.h"
#include "platform/input_map.h"

// Where the elements of the panel go, in the panel picture's top-down
// coordinates: the full version, and the demo whose elements sit 22 pixels
// further left or 2 higher.
struct BagLayout {
	int slotX;      // first slot frame; each next one 32 further right
	int cellX;      // first object cell, 32 x 40 from row 4
	int weaponY;    // weapon icon at x 22
	int ammoY;      // ammunition icon at x 33
	int lifeBarX, lifeBarY;
	int actionDx;   // added to an action's anchor x
	bool sword;     // sword icon at (22, 37)
	bool weaponAreas; // at (87, 39) for the sword, (87, 26) for the weapon
};

extern const BagLayout kFullLayout;
extern const BagLayout kDemoLayout;

// The image with its top-left pixel at (x, y), 0 transparent; what falls
// outside the picture is lost.
void paste(kit::Picture *pic, const kit::Image &img, int x, int y);

// What one frame of the panel shows, as a person would list it.
struct BagView {
	std::optional<int> weaponIcon;
	std::optional<std::pair<int, int>> ammo; // row, count
	bool sword = false;
	std::optional<std::pair<int, int>> lifeBar; // level, frame
	std::optional<int> action;
	std::vector<kit::Image> icons;           // shown in the first cells
	std::optional<std::pair<int, int>> highlight; // slot, image
	int swordArea = 0, weaponArea = 0;       // images of the two weapon areas
};

class BagRig {
public:
	CommonRig rig;
	Game *g = nullptr;
	kit::CommonFiles files;
	std::vector<RgbImage> frames;

	// Common files whose images all differ, on a panel of 398 x 66 unless
	// another picture is given.
	static kit::CommonFiles bagFiles(bool demo);

	// Loads the files (a test may change `files` before), makes the scene
	// playable and starts capturing the shown frames.
	void open(bool demo = false);

	// Input acted on by the loop pass that draws frame n (1 for the first
	// frame: set the input record directly instead), n >= 2.
	static uint32 timeBefore(int frame) { return 50 * (frame - 2); }
	void tapBefore(int frame, int sym);
	void clickBefore(int frame, int x, int y);
	// Return: the panel closes before drawing frame n.
	void closeBefore(int frame) { tapBefore(frame, kKeyReturn); }
	void setVars(int damage, int sword, int weapon, int ammunition, int weaponKind);

	int xPosWnd() const { return (640 - files.bagPicture.w) / 2; }
	int yPosWnd() const { return (480 - files.bagPicture.h) / 4; }
	// The screen after the panel showing `view` was copied over a black one.
	RgbImage expectedFrame(const BagLayout &layout, const BagView &view) const;
	// The panel picture with the slot frames it keeps, top-down.
	kit::Picture panelWithSlotFrames(const BagLayout &layout) const;
	// Compares frame i (0-based) with the expectation; PNGs under `name` on failure.
	void expectFrame(size_t i, const BagLayout &layout, const BagView &view, const std::string &name) const;
};

#endif // QX_TEST_BAG_RIG_H
