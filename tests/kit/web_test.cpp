/*
 * Checks the game package and the web command that builds a page around it. The first tests pack
 * and unpack in memory, comparing the bytes with the layout and damaging them one way at a time.
 * The others lay out a small engine page and game folder with the helpers, run qxkit on them, and
 * unpack the resulting game.data to see what went in. makeEnginePage has to come before the runs,
 * because the command takes the page's files from that folder.
 */
#include <gtest/gtest.h>

#include "kit/web.h"
#include "kit_fixtures.h"

namespace {

void put(const std::string &path, const std::string &text) {
	// ASSERT needs a function that returns void, and on failure it leaves this helper only; the
	// calling test goes on.
	ASSERT_TRUE(kit::saveBytes(path, bytesOf(text)));
}

std::string textOf(const std::string &path) {
	const Bytes b = kit::readFileBytes(path);
	return std::string(b.begin(), b.end());
}

bool contains(const std::string &text, const std::string &what) {
	return text.find(what) != std::string::npos;
}

// A built page as the web build leaves it, with small stand-ins for the engine.
void makeEnginePage(const TempDir &dir) {
	// The title stands in two places, the title element and the heading, because the command has
	// to replace both.
	put(dir.file("engine/index.html"),
		"<html><head><title>Corvane Velmorth</title></head><body><h1 id=\"title\">Corvane Velmorth</h1></body></html>");
	// Each file's content includes its own name, so a copy that ends up under the wrong name is
	// noticed.
	for (const char *name : { "qx-page.js", "qx-page.css", "qx.js", "qx.wasm" }) {
		put(dir.file(std::string("engine/") + name), std::string("contents of ") + name);
	}
}

TEST(WebPackage, HoldsEveryFileByNameInTheDocumentedLayout) {
	// The set holds an ordinary file, an empty one, and one with the bytes 0 and 255, which would
	// be damaged if content were handled as text.
	const std::vector<kit::PackedFile> files = {
		{ "data/SCN/_01.SCN", bytesOf("scene") },
		{ "data/empty", {} },
		{ "music/track01.ogg", { 0, 255, 0, 1 } },
	};
	const Bytes package = kit::packGameFiles(files);
	// "QXPK", the count, then each name with its size, then the bytes in order.
	ASSERT_EQ(package.size(), 4u + 4 + (2 + 16 + 4) + (2 + 10 + 4) + (2 + 17 + 4) + 5 + 0 + 4);
	// The offsets follow from the layout: signature at 0, count at 4, the first name's length at
	// 8, its 16 characters from 10 and its file size at 26.
	EXPECT_EQ(slice(package, 0, 4), bytesOf("QXPK"));
	EXPECT_EQ(le32(package, 4), 3u);
	EXPECT_EQ(le16(package, 8), 16u);
	EXPECT_EQ(slice(package, 10, 16), bytesOf("data/SCN/_01.SCN"));
	EXPECT_EQ(le32(package, 26), 5u);
	// The contents are joined without gaps, 5 + 0 + 4 = 9 bytes, so the empty file leaves no trace
	// except its entry in the table.
	EXPECT_EQ(slice(package, package.size() - 9, 9), Bytes({ 's', 'c', 'e', 'n', 'e', 0, 255, 0, 1 }));

	const std::vector<kit::PackedFile> back = kit::unpackGameFiles(package);
	ASSERT_EQ(back.size(), files.size());
	for (size_t i = 0; i < files.size(); ++i) {
		EXPECT_EQ(back[i].name, files[i].name);
		EXPECT_EQ(back[i].bytes, files[i].bytes) << files[i].name;
	}
}

TEST(WebPackage, ADamagedPackageIsRefusedWithWhatIsWrong) {
	const Bytes good = kit::packGameFiles({ { "data/a", bytesOf("abc") } });
	Bytes badMagic = good;
	badMagic[0] = 'X';
	Bytes trailing = good;
	trailing.push_back(0);
	Bytes countTooHigh = good;
	// Changes the low byte of the count from 1 to 2, so the reader looks for a second entry where
	// the content "abc" begins.
	countTooHigh[4] = 2;
	const struct {
		const char *name;
		Bytes bytes;
		const char *message;
	} cases[] = {
		{ "signature", badMagic, "no \"QXPK\" signature" },
		{ "cut in the file's bytes", slice(good, 0, good.size() - 1), "file bytes" },
		{ "cut in the table", slice(good, 0, 9), "name length" },
		{ "bytes after the last file", trailing, "1 bytes after its last file" },
		{ "a count larger than the table", countTooHigh, "" },
	};
	for (const auto &c : cases) {
		try {
			kit::unpackGameFiles(c.bytes);
			// Reached only if unpacking did not throw, which would mean that the damaged package
			// was accepted.
			ADD_FAILURE() << c.name << ": accepted";
		} catch (const kit::KitError &e) {
			EXPECT_TRUE(contains(e.what(), c.message)) << c.name << ": " << e.what();
		}
	}
	EXPECT_THROW(kit::packGameFiles({ { "", bytesOf("x") } }), kit::KitError) << "a file without a name";
}

TEST(QxkitWeb, PacksTheGameBesideTheEnginesPageWithItsTitle) {
	TempDir dir;
	makeEnginePage(dir);
	put(dir.file("game/data/SCN/_01.SCN"), "scene one");
	put(dir.file("game/data/wgp/garden.wgp"), "picture");
	put(dir.file("game/music/track01.ogg"), "tune");
	// The title is in single quotes because the arguments are shell words, and < and & would
	// otherwise be taken by the shell.
	const RunResult r = runQxkit("web game/data game/music out --engine engine --title 'A <small> & tale'", dir.path);
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_TRUE(contains(r.out, "3 game files")) << r.out;
	for (const char *name : { "qx-page.js", "qx-page.css", "qx.js", "qx.wasm" }) {
		EXPECT_EQ(textOf(dir.file(std::string("out/") + name)), std::string("contents of ") + name);
	}
	const std::string html = textOf(dir.file("out/index.html"));
	// < and & are escaped, while > may stay as it is in HTML text.
	EXPECT_TRUE(contains(html, "<title>A &lt;small> &amp; tale</title>")) << html;
	EXPECT_TRUE(contains(html, "<h1 id=\"title\">A &lt;small> &amp; tale</h1>")) << html;

	const std::vector<kit::PackedFile> files = kit::unpackGameFiles(kit::readFileBytes(dir.file("out/game.data")));
	ASSERT_EQ(files.size(), 3u);
	// Names in the package start with data/ or music/ whatever the source folders are called; here
	// both lie under game/, which must not appear.
	EXPECT_EQ(files[0].name, "data/SCN/_01.SCN");
	EXPECT_EQ(files[0].bytes, bytesOf("scene one"));
	EXPECT_EQ(files[1].name, "data/wgp/garden.wgp");
	EXPECT_EQ(files[2].name, "music/track01.ogg");
	EXPECT_EQ(files[2].bytes, bytesOf("tune"));

	// Without --title the page keeps its own; without music the game has none.
	const RunResult plain = runQxkit("web game/data nomusic out2 --engine engine", dir.path);
	ASSERT_EQ(plain.status, 0) << plain.err;
	EXPECT_TRUE(contains(textOf(dir.file("out2/index.html")), "<title>Corvane Velmorth</title>"));
	EXPECT_EQ(kit::unpackGameFiles(kit::readFileBytes(dir.file("out2/game.data"))).size(), 2u);
}

TEST(QxkitWeb, AMissingEngineFileOrDataFolderFailsNamingIt) {
	TempDir dir;
	makeEnginePage(dir);
	put(dir.file("game/data/SCN/_01.SCN"), "scene one");
	// A missing data folder is an error, unlike a missing music folder, which the previous test
	// accepts.
	const RunResult noData = runQxkit("web nothere game/music out --engine engine", dir.path);
	EXPECT_EQ(noData.status, 1);
	EXPECT_TRUE(contains(noData.err, "the data folder 'nothere' does not exist")) << noData.err;

	// Removes one file from an otherwise complete page, so the error has to name exactly that one.
	ASSERT_EQ(remove(dir.file("engine/qx.wasm").c_str()), 0);
	const RunResult noWasm = runQxkit("web game/data game/music out --engine engine", dir.path);
	EXPECT_EQ(noWasm.status, 1);
	EXPECT_TRUE(contains(noWasm.err, "'engine' is not a built web page: it has no qx.wasm")) << noWasm.err;
	// The failed run must leave the rest of the engine folder alone.
	EXPECT_FALSE(kit::readFileBytes(dir.file("engine/qx.js")).empty());

	const RunResult usage = runQxkit("web game/data", dir.path);
	EXPECT_EQ(usage.status, 2);
	EXPECT_TRUE(contains(usage.err, "usage: qxkit web DATADIR MUSICDIR OUTDIR")) << usage.err;
}

} // namespace
