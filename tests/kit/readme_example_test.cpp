// The kit's README shows a fixture as a test would write it. This test holds
// the same lines, runs them, and fails when the README shows other lines.
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>

#include "kit_fixtures.h"
#include "kit/bytes.h"
#include "kit/image.h"
#include "kit/sprite.h"

namespace {

std::string readText(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

// The lines between the two marker lines of this file, one tab of indentation off.
std::string exampleHere() {
	std::istringstream in(readText(QX_SOURCE_DIR "/tests/kit/readme_example_test.cpp"));
	std::string line, lines;
	bool inside = false;
	while (std::getline(in, line)) {
		if (line == "\t// The README's example ends here.") {
			break;
		}
		if (inside) {
			lines += (line.compare(0, 1, "\t") == 0 ? line.substr(1) : line) + "\n";
		}
		inside = inside || line == "\t// The README's example begins here.";
	}
	return lines;
}

// The README's C++ block.
std::string exampleInReadme() {
	const std::string doc = readText(QX_SOURCE_DIR "/tools/kit/README.md");
	const std::string fence = "```cpp\n";
	const size_t start = doc.find(fence);
	if (start == std::string::npos) {
		return "";
	}
	const size_t end = doc.find("```", start + fence.size());
	return doc.substr(start + fence.size(), end == std::string::npos ? std::string::npos : end - start - fence.size());
}

TEST(KitReadme, TheFixtureItShowsWritesTheSpriteSetItDescribes) {
	TempDir tmp;
	const std::string dir = tmp.path;
	// The README's example begins here.
	kit::Frame step;
	step.image = kit::solidImage(8, 12, 5);
	step.xPos = 4;
	step.yPos = 12;
	kit::Motion walk;
	walk.frames = { step, step };
	walk.frames[0].nextFrame = 1; // frame 1 leads back to frame 0
	kit::SpriteSet set;
	set.motions = { walk };
	ASSERT_TRUE(kit::saveSpr(kit::dataPath(dir, "..\\mov\\hero.spr"), set));
	// The README's example ends here.
	EXPECT_EQ(exampleInReadme(), exampleHere());

	const Bytes spr = kit::readFileBytes(dir + "/mov/hero.spr");
	const kit::SprFile file = kit::readSprFile(spr.data(), spr.size());
	ASSERT_EQ(file.motions.size(), 1u);
	ASSERT_EQ(file.motions[0].size(), 2u);
	EXPECT_EQ(file.motions[0][0].num, 1);
	EXPECT_EQ(file.motions[0][1].num, 0);
	for (const kit::FrameRecord &f : file.motions[0]) {
		EXPECT_EQ(f.w, 8);
		EXPECT_EQ(f.h, 12);
		EXPECT_EQ(f.xPos, 4);
		EXPECT_EQ(f.yPos, 12);
	}
}

} // namespace
