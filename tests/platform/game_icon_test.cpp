// The game's icon: the picture the window carries is the one qxicon writes
// for the handheld's package, 32x32, the same bytes on every run.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <gtest/gtest.h>
#include "platform/game_icon.h"
#include "support/child_process.h"
#include "support/png_image.h"

namespace {

namespace fs = std::filesystem;

// Holds the icon built into the program against the PNG that the qxicon tool writes. The tool is
// run as a child process, and its file is read back and compared pixel by pixel with the decoded
// icon. Two runs must also give identical files, and a call without an output name must end in the
// usage text.
const std::string kQxicon = QX_BINARY_DIR "/tools/package/qxicon";

std::string readAll(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(GameIcon, TheBuiltInPictureDecodesTo32By32PixelsOfSeveralColours) {
	uint32 pixels[kGameIconSize * kGameIconSize];
	ASSERT_TRUE(decodeGameIcon(pixels));
	const std::set<uint32> colours(pixels, pixels + kGameIconSize * kGameIconSize);
	// A decoder that filled the picture with one colour would still report success, so the colours
	// are counted too.
	EXPECT_GE(colours.size(), 4u);
}

TEST(GameIcon, ThePackagesPngHoldsTheWindowsIconByteForByteOnEveryRun) {
	// mkdtemp writes the directory's real name over the X's, so it needs a string it can change.
	std::string templ = (fs::temp_directory_path() / "qxicon-XXXXXX").string();
	ASSERT_NE(mkdtemp(&templ[0]), nullptr);
	const std::string dir = templ;
	for (const char *name : { "/a.png", "/b.png" }) {
		const ChildResult r = runChild({ kQxicon, dir + name });
		ASSERT_EQ(0, r.status) << r.err;
	}
	RgbImage image;
	ASSERT_TRUE(readPng(dir + "/a.png", &image));
	ASSERT_EQ(kGameIconSize, image.w);
	ASSERT_EQ(kGameIconSize, image.h);
	uint32 pixels[kGameIconSize * kGameIconSize];
	ASSERT_TRUE(decodeGameIcon(pixels));
	RgbImage expected(kGameIconSize, kGameIconSize);
	for (int i = 0; i < kGameIconSize * kGameIconSize; ++i) {
		// The icon's pixels run row by row from the top: at 32 across, index 33 is (1, 1).
		expected.setPixel(i % kGameIconSize, i / kGameIconSize, pixels[i]);
	}
	std::string report;
	EXPECT_TRUE(compareImages(expected, image, "game-icon", &report)) << report;
	EXPECT_EQ(readAll(dir + "/a.png"), readAll(dir + "/b.png"));
	std::error_code ec;
	fs::remove_all(dir, ec);
}

TEST(GameIcon, QxiconWantsExactlyTheOutputFile) {
	const ChildResult r = runChild({ kQxicon });
	EXPECT_EQ(2, r.status);
	EXPECT_EQ("Usage: qxicon OUT.png\n", r.err);
}

} // namespace
