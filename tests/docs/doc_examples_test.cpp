// Runs the author's guide as it stands. Its fenced blocks take one of three
// roles, told by the words after the opening fence:
//   "LANG file=PATH"  the block's text is written to PATH;
//   "sh [exit=N]"     the block runs in bash (-e), and must end with status N (0);
//   "output"          what the "sh" block just before printed (standard
//                     output and standard error together), exactly.
// Blocks are taken in the order they appear, in one scratch directory, with
// the built qxkit and qxrun first on the PATH. A fenced block with no role
// fails the test: the guide holds no example that is not run.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "support/child_process.h"

namespace {

struct Block {
	int line = 0; // of the opening fence
	std::string info;
	std::string text;
};

std::vector<Block> fencedBlocks(const std::string &doc) {
	std::vector<Block> blocks;
	std::istringstream in(doc);
	std::string line;
	int number = 0;
	Block *open = nullptr;
	while (std::getline(in, line)) {
		++number;
		if (line.compare(0, 3, "```") == 0) {
			if (open) {
				open = nullptr;
			} else {
				blocks.push_back(Block());
				open = &blocks.back();
				open->line = number;
				open->info = line.substr(3);
			}
		} else if (open) {
			open->text += line + "\n";
		}
	}
	EXPECT_EQ(open, nullptr) << "a fence opened and never closed";
	return blocks;
}

std::string readText(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

bool writeText(const std::string &path, const std::string &text) {
	std::ofstream out(path, std::ios::binary);
	out << text;
	return bool(out);
}

std::string wordAfter(const std::string &info, const std::string &key) {
	const size_t at = info.find(key);
	if (at == std::string::npos) {
		return "";
	}
	const size_t start = at + key.size();
	return info.substr(start, info.find(' ', start) - start);
}

struct Scratch {
	std::string path;
	Scratch() {
		char tmpl[] = "/tmp/qx-docs-XXXXXX";
		path = mkdtemp(tmpl) ? tmpl : "";
	}
	~Scratch() {
		if (!path.empty()) {
			const std::string cmd = "rm -rf '" + path + "'";
			if (system(cmd.c_str()) != 0) {
				fprintf(stderr, "could not remove %s\n", path.c_str());
			}
		}
	}
};

// The programs the guide calls, through the emulator a cross build runs them with.
void writeToolWrappers(const std::string &bin) {
	mkdir(bin.c_str(), 0755);
	for (const std::string &program : { kQxkitProgram, kQxrunProgram }) {
		const std::string wrapper = programWrapper(program);
		ASSERT_FALSE(wrapper.empty()) << program;
		const std::string link = bin + wrapper.substr(wrapper.rfind('/'));
		ASSERT_EQ(symlink(wrapper.c_str(), link.c_str()), 0) << link;
	}
}

void runGuide(const std::string &docPath) {
	const std::string doc = readText(docPath);
	ASSERT_FALSE(doc.empty()) << docPath;
	Scratch scratch;
	ASSERT_FALSE(scratch.path.empty());
	const std::string bin = scratch.path + "/.bin";
	writeToolWrappers(bin);
	const std::string work = scratch.path + "/work";
	mkdir(work.c_str(), 0755);
	std::string lastOutput;
	bool haveOutput = false;
	int commandBlocks = 0;
	for (const Block &b : fencedBlocks(doc)) {
		const std::string where = docPath + ":" + std::to_string(b.line);
		const std::string file = wordAfter(b.info, "file=");
		if (!file.empty()) {
			const std::string path = work + "/" + file;
			const std::string dir = path.substr(0, path.rfind('/'));
			ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0) << where;
			ASSERT_TRUE(writeText(path, b.text)) << where;
		} else if (b.info == "sh" || b.info.compare(0, 3, "sh ") == 0) {
			const std::string exitText = wordAfter(b.info, "exit=");
			const int expected = exitText.empty() ? 0 : atoi(exitText.c_str());
			const std::string script = scratch.path + "/.block.sh";
			const std::string log = scratch.path + "/.block.out";
			ASSERT_TRUE(writeText(script, "set -e\n" + b.text));
			const std::string cmd = "cd '" + work + "' && PATH='" + bin + "':\"$PATH\" bash '" + script + "' >'" + log + "' 2>&1";
			const int status = system(cmd.c_str());
			lastOutput = readText(log);
			haveOutput = true;
			++commandBlocks;
			ASSERT_TRUE(WIFEXITED(status)) << where;
			ASSERT_EQ(WEXITSTATUS(status), expected) << where << ": the commands\n" << b.text << "printed\n" << lastOutput;
		} else if (b.info == "output") {
			ASSERT_TRUE(haveOutput) << where << ": an output block must follow a sh block";
			EXPECT_EQ(lastOutput, b.text) << where << ": the commands before it printed something else";
			haveOutput = false;
		} else {
			ADD_FAILURE() << where << ": a fenced block that no test runs (info '" << b.info << "')";
		}
	}
	EXPECT_GT(commandBlocks, 0) << docPath << " runs no command";
}

TEST(AuthorsGuide, EveryFileAndCommandOfItWorksAsShown) {
	runGuide(QX_SOURCE_DIR "/tools/kit/AUTHORING.md");
}

} // namespace

namespace {

// Every picture the guide shows is a PNG file beside it; the committed
// script tools/kit/pictures/make-pictures.sh draws them.
TEST(AuthorsGuide, EveryPictureItShowsIsThere) {
	const std::string dir = QX_SOURCE_DIR "/tools/kit/";
	const std::string doc = readText(dir + "AUTHORING.md");
	int pictures = 0;
	for (size_t at = doc.find("]("); at != std::string::npos; at = doc.find("](", at + 2)) {
		const size_t end = doc.find(')', at);
		const std::string target = doc.substr(at + 2, end - at - 2);
		if (target.size() < 4 || target.compare(target.size() - 4, 4, ".png") != 0) {
			continue;
		}
		++pictures;
		const std::string png = readText(dir + target);
		EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << target << " is no PNG file";
	}
	EXPECT_EQ(pictures, 3) << "the anchor, the bag panel and the dialogue screen";
}

} // namespace
