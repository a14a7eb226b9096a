#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "harnesses.h"
#include "fuzz_world.h"
#include "kit/bytes.h"
#include "kit/script_asm.h"
#include "video/video_fixtures.h"

namespace fs = std::filesystem;

namespace {

struct KeptInput {
	std::string harness;
	fs::path input;
};

std::vector<KeptInput> keptInputs() {
	std::vector<KeptInput> cases;
	// Without the directory there are no cases, and the test over them passes.
	if (!fs::exists(QX_FUZZ_CASES_DIR)) {
		return cases;
	}
	for (const fs::directory_entry &dir : fs::directory_iterator(QX_FUZZ_CASES_DIR)) {
		if (!dir.is_directory()) {
			continue;
		}
		for (const fs::directory_entry &f : fs::directory_iterator(dir.path())) {
			if (f.is_regular_file() && f.path().extension() != ".expect") {
				cases.push_back({ dir.path().filename().string(), f.path() });
			}
		}
	}
	// Directory iteration has no set order; sorting by path makes runs and their failures
	// repeatable.
	std::sort(cases.begin(), cases.end(), [](const KeptInput &a, const KeptInput &b) { return a.input < b.input; });
	return cases;
}

std::vector<std::string> expectedLines(const fs::path &input) {
	std::vector<std::string> lines;
	// A missing .expect file yields no lines, which the caller treats as a failure.
	std::ifstream in(input.string() + ".expect");
	for (std::string line; std::getline(in, line);) {
		if (!line.empty()) {
			lines.push_back(line);
		}
	}
	return lines;
}

std::string runHarness(const FuzzHarness &h, const std::vector<uint8_t> &bytes) {
	testing::internal::CaptureStderr();
	h.run(bytes.data(), bytes.size());
	return testing::internal::GetCapturedStderr();
}

} // namespace

TEST(KeptFuzzInputs, EachIsRefusedWithTheMessagesItsExpectFileNames) {
	for (const KeptInput &c : keptInputs()) {
		SCOPED_TRACE(c.input.string());
		const FuzzHarness *h = findFuzzHarness(c.harness.c_str());
		// An ASSERT leaves the whole test, so inputs sorted after a misnamed directory are not
		// run.
		ASSERT_NE(h, nullptr) << "no harness named after the directory";
		const std::vector<std::string> expected = expectedLines(c.input);
		ASSERT_FALSE(expected.empty()) << "an input is kept with the messages it must give (" << c.input.string() << ".expect)";
		const std::string said = runHarness(*h, kit::readFileBytes(c.input.string()));
		for (const std::string &line : expected) {
			// Lines are looked for anywhere in the output, so their order does not matter and
			// extra messages are allowed.
			EXPECT_NE(said.find(line), std::string::npos) << "missing: " << line << "\nsaid:\n" << said;
		}
	}
}

// The sample game's own files go through every harness without a word: the
// harnesses hand the readers their input the way the game does.
TEST(KeptFuzzInputs, TheSampleGameGoesThroughTheHarnessesCleanly) {
	FuzzWorld &w = FuzzWorld::instance();
	auto file = [&](const char *gameName) { return w.sampleGameFile(gameName); };
	auto withFirst = [](uint8_t first, std::vector<uint8_t> rest) {
		rest.insert(rest.begin(), first);
		return rest;
	};
	ASSERT_TRUE(w.startScene("_02.SCN"));
	w.runTick();
	w.game().saveState(1);
	const std::vector<uint8_t> slot = kit::readFileBytes(w.saveDir() + "/corvane.001");
	w.resetGame();
	std::vector<uint8_t> dlg = { 0, 'j', 'h', 'e', 'l', 'l', 'o', '\n' };
	const std::vector<uint8_t> owl = file("..\\dlg\\owl.dlg");
	dlg.insert(dlg.end(), owl.begin(), owl.end());
	// Two frames of ffmpeg's Cinepak, each after its size.
	TempDir dir;
	std::vector<uint8_t> frames;
	for (const Bytes &frame : encodeCinepak(dir, { bandsPicture(0), bandsPicture(40) })) {
		ASSERT_LE(frame.size(), 0xFFFFu);
		frames.push_back((uint8_t)(frame.size() & 0xFF));
		frames.push_back((uint8_t)(frame.size() >> 8));
		frames.insert(frames.end(), frame.begin(), frame.end());
	}
	const struct {
		const char *harness;
		std::vector<uint8_t> input;
	} cases[] = {
		{ "picture", file("..\\wgp\\garden.wgp") },
		{ "spr", file("..\\mov\\hero.spr") },
		{ "mov", file("..\\mov\\garden.mov") },
		{ "scn", file("_02.SCN") },
		{ "common", withFirst(2, file("..\\corvane.spr")) },
		{ "save", slot },
		{ "dlg", dlg },
		{ "dlg", withFirst(1, file("..\\wgp\\hero-face.spr")) },
		{ "wav", file("..\\wav\\creak.wav") },
		{ "cinepak", frames },
		{ "kit-file", file("..\\mov\\key.mov") },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.harness);
		ASSERT_FALSE(c.input.empty());
		const std::string said = runHarness(*findFuzzHarness(c.harness), c.input);
		EXPECT_EQ(said.find("ERROR"), std::string::npos) << said;
		EXPECT_EQ(said.find("WARNING"), std::string::npos) << said;
	}
}

// The script harness goes where the scripts ask: a scene switch is carried
// out and the ticks go on in the new scene (the hero's animation and its
// script are kept), where a dialogue the script starts is played; its file
// is missing, which the dialogue says.
TEST(KeptFuzzInputs, TheScriptHarnessCarriesOutTheSwitchAndTheDialogueAScriptAsksFor) {
	const std::string source = "statement\n"
		"    if has_exit 2\n"
		"    do goto_scene 2\n"
		"statement\n"
		"    if has_exit 1\n"
		"    do dialogue \"jhello\" \"..\\\\dlg\\\\nowhere.dlg\" \"..\\\\wgp\\\\hero-face.spr\" \"..\\\\wgp\\\\owl-face.spr\"\n";
	std::vector<uint8_t> block;
	std::string err;
	ASSERT_TRUE(kit::assembleScript(source, "switch.qxs", block, err)) << err;
	// The hero's animation, no key held.
	std::vector<uint8_t> input = { 0, 0 };
	input.insert(input.end(), block.begin(), block.end());
	const std::string said = runHarness(*findFuzzHarness("script"), input);
	EXPECT_NE(said.find("nowhere.dlg"), std::string::npos) << said;
}

// And what is no such file is refused with a word, not passed over.
TEST(KeptFuzzInputs, NonsenseIsRefusedAloud) {
	const std::vector<uint8_t> junk(64, 0x5A);
	for (const char *name : { "picture", "spr", "mov", "scn", "save", "ogg", "cinepak" }) {
		SCOPED_TRACE(name);
		const std::string said = runHarness(*findFuzzHarness(name), junk);
		EXPECT_TRUE(said.find("ERROR") != std::string::npos || said.find("WARNING") != std::string::npos) << said;
	}
}
