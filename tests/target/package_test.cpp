// The installable package for the handheld (scripts/make-opk.sh): what the
// squashfs image holds, and the qx inside it: a 32-bit little-endian MIPS
// program that needs only SDL 1.2, the integer Vorbis decoder and the C and
// C++ runtimes, with not one floating-point instruction of its own.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

const std::string kPackage = QX_PACKAGE;
const std::string kData = QX_BINARY_DIR "/game/data";
const std::string kMusic = QX_BINARY_DIR "/game/music";

// A file that cannot be opened gives an empty string, so callers notice it through their checks on
// size or content.
std::string readAll(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Standard output of a host command; *status its exit status.
std::string capture(const std::string &command, const std::string &scratch, int *status) {
	// Standard error goes into the same file, so a failed command's message can be shown by the
	// test. Each call overwrites the file, which lies beside the unpacked root and not in it. The
	// status is the raw result of system(), so compare it only with 0.
	const std::string out = scratch + "/.out";
	*status = system((command + " >'" + out + "' 2>&1").c_str());
	return readAll(out);
}

uint32_t le16(const std::string &b, size_t at) {
	// Bytes pass through uint8_t, because a plain char of 0x80 or more could be negative and spoil
	// the upper bits. Reading past the end gives 0.
	return at + 2 <= b.size() ? (uint8_t)b[at] | (uint8_t)b[at + 1] << 8 : 0;
}

uint32_t le32(const std::string &b, size_t at) {
	// Bytes 78 56 34 12 give 0x12345678.
	return at + 4 <= b.size() ? le16(b, at) | le16(b, at + 2) << 16 : 0;
}

// What a 32-bit little-endian ELF file says of itself: its machine, its
// interpreter and the libraries its dynamic section needs.
struct Elf32 {
	// Set only once the string table has been found. The machine and interpreter may already be
	// filled in while this is still false.
	bool valid = false;
	int machine = 0;
	std::string interpreter;
	std::vector<std::string> needed;
	// DT_RPATH and DT_RUNPATH entries: where the program would look for
	// libraries before the system's places.
	std::vector<std::string> searchPaths;
};

// Works from the program headers, as a loader does, so it does not depend on section headers.
// Names are resolved in a second step: dynamic entries hold offsets into a string table whose own
// address may come later in the same list.
Elf32 readElf32(const std::string &b) {
	Elf32 e;
	// Class 1 (32-bit) and data 1 (little-endian), or nothing below holds.
	if (b.size() < 52 || b.compare(0, 4, "\x7f" "ELF") != 0 || b[4] != 1 || b[5] != 1) {
		return e;
	}
	e.machine = (int)le16(b, 18);
	// Where the program header table starts, the size of one entry and the number of entries.
	const uint32_t phoff = le32(b, 28), phentsize = le16(b, 42), phnum = le16(b, 44);
	struct Segment {
		uint32_t type, offset, vaddr, filesz;
	};
	std::vector<Segment> segments;
	for (uint32_t i = 0; i < phnum; ++i) {
		const size_t p = phoff + (size_t)i * phentsize;
		// The physical address at offset 12 is skipped. An entry beyond the end of the file reads
		// as zeros, and type 0 matches none of the cases below.
		segments.push_back({ le32(b, p), le32(b, p + 4), le32(b, p + 8), le32(b, p + 16) });
	}
	// A virtual address of a loaded segment as an offset in the file.
	auto fileOffset = [&](uint32_t vaddr) -> size_t {
		for (const Segment &s : segments) {
			// Type 1 is a loaded segment. With offset 0x1000, address 0x401000 and size 0x200,
			// address 0x401010 lies at 0x1010 in the file. The size in the file is used, since
			// memory beyond it has no bytes there.
			if (s.type == 1 && vaddr >= s.vaddr && vaddr < s.vaddr + s.filesz) {
				return s.offset + (vaddr - s.vaddr);
			}
		}
		return std::string::npos;
	};
	std::vector<uint32_t> neededAt, searchPathsAt;
	uint32_t strtab = 0;
	for (const Segment &s : segments) {
		// Type 3 names the interpreter; the path ends at its zero byte.
		if (s.type == 3 && s.offset + s.filesz <= b.size()) {
			e.interpreter = std::string(b.c_str() + s.offset);
		}
		if (s.type == 2) {
			// Type 2 is the dynamic section, read as pairs of a 4-byte tag and a 4-byte value.
			// Both the segment's end and the file's end bound the loop.
			for (size_t d = s.offset; d + 8 <= s.offset + s.filesz && d + 8 <= b.size(); d += 8) {
				const uint32_t tag = le32(b, d), value = le32(b, d + 4);
				if (tag == 0) {
					break;
				}
				if (tag == 1) {
					// Only an offset into the string table, kept until the table's place is known.
					neededAt.push_back(value);
				} else if (tag == 15 || tag == 29) {
					searchPathsAt.push_back(value);
				} else if (tag == 5) {
					// A virtual address, unlike the offsets above, so it must go through
					// fileOffset.
					strtab = value;
				}
			}
		}
	}
	const size_t strings = fileOffset(strtab);
	if (strings == std::string::npos) {
		return e;
	}
	for (uint32_t at : neededAt) {
		if (strings + at < b.size()) {
			e.needed.push_back(std::string(b.c_str() + strings + at));
		}
	}
	for (uint32_t at : searchPathsAt) {
		// An entry that points outside the file still gets a placeholder, because a search path of
		// any kind has to fail the test that looks at this list.
		e.searchPaths.push_back(strings + at < b.size() ? std::string(b.c_str() + strings + at) : "(outside the file)");
	}
	e.valid = true;
	return e;
}

// Unpacks the package afresh for each test into a temporary directory of its own, so no test sees
// files another has touched.
class Package : public testing::Test {
protected:
	std::string scratch;
	std::string root;

	void SetUp() override {
		std::string templ = (fs::temp_directory_path() / "qxpackage-XXXXXX").string();
		// mkdtemp writes the final name over the X's, so it needs the string's own buffer. scratch
		// is set only after it succeeds, since TearDown runs even when SetUp has failed.
		ASSERT_NE(mkdtemp(&templ[0]), nullptr);
		scratch = templ;
		root = scratch + "/root";
		int status = 0;
		// root is not made beforehand; unsquashfs creates it.
		const std::string out = capture("unsquashfs -no-progress -d '" + root + "' '" + kPackage + "'", scratch, &status);
		ASSERT_EQ(status, 0) << kPackage << " (scripts/make-opk.sh makes it): " << out;
	}
	void TearDown() override {
		std::error_code ec;
		// The error_code form keeps a failed cleanup from throwing out of TearDown.
		fs::remove_all(scratch, ec);
	}
};

TEST_F(Package, TheImageHoldsTheGameItsDataItsMusicTheLauncherAndTheDesktopEntry) {
	int status = 0;
	const std::string listing = capture("unsquashfs -l '" + kPackage + "'", scratch, &status);
	ASSERT_EQ(status, 0) << listing;
	std::set<std::string> listed;
	std::istringstream lines(listing);
	for (std::string line; std::getline(lines, line);) {
		// unsquashfs lists paths under its default root name, 14 characters with the slash:
		// "squashfs-root/data/x" is stored as "data/x".
		if (line.compare(0, 14, "squashfs-root/") == 0) {
			listed.insert(line.substr(14));
		}
	}
	for (const char *top : { "qx", "corvane-velmorth.sh", "default.gcw0.desktop", "corvane-velmorth.png", "manual.txt" }) {
		EXPECT_TRUE(listed.count(top)) << top << " is not in the image:\n" << listing;
	}
	// Every file of the game and of its music, under its own name.
	const std::pair<std::string, std::string> trees[] = { { kData, "data/" }, { kMusic, "music/" } };
	int files = 0;
	// The check runs one way: each file in the build's trees must be in the image, while extra
	// files in the image are not reported.
	for (const auto &tree : trees) {
		for (const fs::directory_entry &e : fs::recursive_directory_iterator(tree.first)) {
			if (e.is_regular_file()) {
				const std::string name = tree.second + fs::relative(e.path(), tree.first).string();
				EXPECT_TRUE(listed.count(name)) << name << " is not in the image";
				++files;
			}
		}
	}
	// Guards against nearly empty trees, for which the loop above would pass having checked almost
	// nothing.
	EXPECT_GT(files, 30);

	const std::string entry = readAll(root + "/default.gcw0.desktop");
	EXPECT_EQ(entry.compare(0, 16, "[Desktop Entry]\n"), 0) << entry;
	// The newline in front ties the key to the start of a line, so "GenericName=" would not match.
	EXPECT_NE(entry.find("\nName=Corvane Velmorth\n"), std::string::npos) << entry;
	EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos) << entry;
	std::smatch exec;
	// Matches a single word up to the end of the line, so an Exec line with arguments fails here.
	// The word is then taken as a path inside the image.
	ASSERT_TRUE(std::regex_search(entry, exec, std::regex("\nExec=([^\n ]+)\n"))) << entry;
	const fs::path launcher = root + "/" + exec[1].str();
	ASSERT_TRUE(fs::exists(launcher)) << exec[1];
	EXPECT_NE(fs::status(launcher).permissions() & fs::perms::owner_exec, fs::perms::none);
	const std::string script = readAll(launcher.string());
	EXPECT_EQ(script.compare(0, 10, "#!/bin/sh\n"), 0);
	// The save path is checked only for being passed; its value is left open.
	for (const char *option : { "--datapath=./data", "--musicpath=./music", "--savepath=" }) {
		EXPECT_NE(script.find(option), std::string::npos) << option << " is not passed:\n" << script;
	}
}

// PNG stores its numbers with the high byte first: 00 00 00 20 is 32. The casts to uint32_t keep
// the shift by 24 out of the sign bit.
uint32_t be32(const std::string &b, size_t at) {
	return at + 4 <= b.size() ? (uint32_t)(uint8_t)b[at] << 24 | (uint32_t)(uint8_t)b[at + 1] << 16 |
		(uint32_t)(uint8_t)b[at + 2] << 8 | (uint8_t)b[at + 3] : 0;
}

// The value of `key` in a desktop entry, "" when it has none.
std::string entryValue(const std::string &entry, const std::string &key) {
	std::smatch m;
	// The key needs a newline before it and the value one after it, so neither the file's first
	// line nor an unterminated last line can match.
	return std::regex_search(entry, m, std::regex("\n" + key + "=([^\n]*)\n")) ? m[1].str() : "";
}

// Every entry (one a platform) names the icon and the manual, which the image holds.
TEST_F(Package, EveryMenuEntryNamesTheIconAndTheManualTheImageHolds) {
	int entries = 0;
	for (const fs::directory_entry &e : fs::directory_iterator(root)) {
		const std::string name = e.path().filename().string();
		// The least length of 16 is prefix plus suffix, 8 each. Without it "default.desktop", with
		// 15 characters, would pass by using the same dot twice.
		if (name.compare(0, 8, "default.") != 0 || name.size() < 16 || name.compare(name.size() - 8, 8, ".desktop") != 0) {
			continue;
		}
		SCOPED_TRACE(name);
		++entries;
		const std::string entry = readAll(e.path().string());
		EXPECT_EQ("Corvane Velmorth", entryValue(entry, "Name"));
		const std::string icon = entryValue(entry, "Icon");
		ASSERT_FALSE(icon.empty()) << entry;
		const std::string png = readAll(root + "/" + icon + ".png");
		// The signature takes 8 bytes, the first chunk's length and type 8 more, then width and
		// height 4 each: 24 bytes cover all that is read below.
		ASSERT_GE(png.size(), 24u) << icon << ".png is not in the image";
		EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0) << "not a PNG file";
		EXPECT_EQ(png.compare(12, 4, "IHDR"), 0);
		EXPECT_EQ(32u, be32(png, 16)) << "width";
		EXPECT_EQ(32u, be32(png, 20)) << "height";
		const std::string manual = entryValue(entry, "X-OD-Manual");
		ASSERT_FALSE(manual.empty()) << entry;
		const std::string text = readAll(root + "/" + manual);
		for (const char *part : { "Controls", "D-pad", "Start", "Select", "Saving", "R saves", "L loads" }) {
			EXPECT_NE(text.find(part), std::string::npos) << part << " is not in " << manual << ":\n" << text;
		}
	}
	// Without this, an image with no matching entry would pass untested.
	EXPECT_GE(entries, 1);
}

TEST_F(Package, QxLooksForLibrariesOnlyInTheDevicesOwnPlaces) {
	const Elf32 elf = readElf32(readAll(root + "/qx"));
	// Needed first, as a file that could not be parsed may have an empty list and would seem to
	// have no search path.
	ASSERT_TRUE(elf.valid);
	for (const std::string &path : elf.searchPaths) {
		ADD_FAILURE() << "qx has a RUNPATH or RPATH: " << path;
	}
}

TEST_F(Package, QxIsA32BitLittleEndianMipsProgramNeedingOnlySdlTheVorbisDecoderAndTheRuntimes) {
	const std::string qx = readAll(root + "/qx");
	const Elf32 elf = readElf32(qx);
	ASSERT_TRUE(elf.valid) << "qx is not a 32-bit little-endian ELF program with a dynamic section";
	EXPECT_EQ(elf.machine, 8) << "not MIPS (EM_MIPS)";
	EXPECT_EQ(elf.interpreter, "/lib/ld.so.1");
	// The upper limit: other libraries fail, but not all of these must be present. The loop
	// further down names the three that must be.
	const std::set<std::string> allowed = { "libSDL-1.2.so.0", "libvorbisidec.so.1", "libstdc++.so.6", "libgcc_s.so.1",
		"libc.so.6", "libm.so.6", "libdl.so.2", "libpthread.so.0" };
	std::string all;
	for (const std::string &lib : elf.needed) {
		EXPECT_TRUE(allowed.count(lib)) << lib << " is needed";
		all += lib + " ";
	}
	for (const char *lib : { "libSDL-1.2.so.0", "libvorbisidec.so.1", "libc.so.6" }) {
		EXPECT_NE(std::find(elf.needed.begin(), elf.needed.end(), lib), elf.needed.end()) << lib << " missing: " << all;
	}
}

// The handheld has no floating-point unit: qx's own code must never need
// the kernel's emulation of one.
TEST_F(Package, QxHoldsNoFloatingPointInstruction) {
	int status = 0;
	const std::string code = capture("mipsel-linux-gnu-objdump -d '" + root + "/qx'", scratch, &status);
	ASSERT_EQ(status, 0) << code.substr(0, 400);
	// An empty or unexpected disassembly would contain no floating-point instruction either, so
	// the code section must be seen first.
	ASSERT_NE(code.find("Disassembly of section .text:"), std::string::npos);
	// The tab before and the space after make the whole mnemonic match: "add.s" and "mtc1" count,
	// "addu" and "mtc0" do not.
	const std::regex fpu("\t(((add|sub|mul|div|madd|msub|sqrt|abs|neg|mov|cvt\\.[a-z]+|round\\.[a-z]+|trunc\\.[a-z]+|"
						 "floor\\.[a-z]+|ceil\\.[a-z]+|c\\.[a-z]+)\\.(s|d|w|l))|lwc1|swc1|ldc1|sdc1|lwxc1|swxc1|mtc1|mfc1|"
						 "mthc1|mfhc1|ctc1|cfc1|bc1[tf]l?)\\s");
	std::istringstream lines(code);
	int found = 0;
	std::string first;
	for (std::string line; std::getline(lines, line);) {
		if (std::regex_search(line, fpu)) {
			// Keeps the first match as an example for the message, while the count goes on.
			first = first.empty() ? line : first;
			++found;
		}
	}
	EXPECT_EQ(found, 0) << "first: " << first;
}

} // namespace
