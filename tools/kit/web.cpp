/*
 * Builds a folder with the game's web page: the engine's page files beside one package of the data
 * and music files. runWebCommand reads the command line and calls buildWebPage, which collects the
 * game files, packs them into game.data and then copies the page files, changing the title on the
 * way. unpackGameFiles reads the package format back. Failures found here are thrown as KitError.
 */
#include "kit/web.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "kit/bytes.h"

namespace fs = std::filesystem;

namespace kit {

// buildWebPage uses this list both to check the engine folder and to copy from it, so a name added
// here becomes a required file and counts towards the download size.
const char *const kWebPageFiles[] = { "index.html", "qx-page.js", "qx-page.css", "qx.js", "qx.wasm" };
const size_t kWebPageFilesCount = sizeof(kWebPageFiles) / sizeof(kWebPageFiles[0]);

// The signature and file count come first, then a table of name length, name and size for each
// file, then the contents in table order. A single file "a" of 3 bytes gives 4 + 4 + 2 + 1 + 4 + 3
// = 18 bytes.
std::vector<uint8_t> packGameFiles(const std::vector<PackedFile> &files) {
	ByteWriter w;
	w.append((const uint8_t *)"QXPK", 4);
	w.u32((uint32_t)files.size());
	for (const PackedFile &f : files) {
		if (f.name.empty() || f.name.size() > 0xFFFF) {
			throw KitError("a packed file needs a name of 1 to 65535 bytes: '" + f.name.substr(0, 64) + "'");
		}
		if (f.bytes.size() > 0xFFFFFFFFu) {
			throw KitError("'" + f.name + "' is larger than a package can hold (4 GiB)");
		}
		w.u16((unsigned)f.name.size());
		w.append((const uint8_t *)f.name.data(), f.name.size());
		w.u32((uint32_t)f.bytes.size());
	}
	for (const PackedFile &f : files) {
		w.append(f.bytes);
	}
	return w.bytes;
}

std::vector<PackedFile> unpackGameFiles(const std::vector<uint8_t> &package) {
	ByteReader r(package.data(), package.size());
	const std::vector<uint8_t> magic = r.bytes(4, "package signature");
	if (std::string(magic.begin(), magic.end()) != "QXPK") {
		throw KitError("not a game package (no \"QXPK\" signature)");
	}
	const uint32_t count = r.u32("file count");
	std::vector<PackedFile> files;
	std::vector<uint32_t> sizes;
	for (uint32_t i = 0; i < count; ++i) {
		const std::vector<uint8_t> name = r.bytes(r.u16("name length"), "file name");
		files.push_back(PackedFile{ std::string(name.begin(), name.end()), {} });
		sizes.push_back(r.u32("file size"));
	}
	// The contents start only after the whole table, so the sizes were set aside above and are
	// used here in the same order.
	for (size_t i = 0; i < files.size(); ++i) {
		files[i].bytes = r.bytes(sizes[i], "file bytes");
	}
	if (!r.atEnd()) {
		throw KitError("the game package has " + std::to_string(r.remaining()) + " bytes after its last file");
	}
	return files;
}

namespace {

void collectFolder(const std::string &dir, const std::string &prefix, std::vector<PackedFile> *files) {
	std::error_code ec;
	// With `ec` the iterator reports a failure instead of throwing; the loop then ends and the
	// test below it throws with the folder's name.
	for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
		if (!it->is_regular_file()) {
			continue;
		}
		// generic_string puts forward slashes in the name on every platform, as in
		// "data/maps/a.txt".
		const std::string rel = fs::relative(it->path(), dir).generic_string();
		files->push_back(PackedFile{ prefix + rel, readFileBytes(it->path().string()) });
	}
	if (ec) {
		throw KitError("cannot read the folder '" + dir + "': " + ec.message());
	}
}

// The page's title is its <title> and the start screen's heading.
std::string retitle(const std::string &html, const std::string &title) {
	// Escaping one character at a time keeps the ampersand of an escape just added from being
	// escaped again.
	std::string text;
	for (char c : title) {
		text += c == '<' ? std::string("&lt;") : c == '&' ? std::string("&amp;") : std::string(1, c);
	}
	std::string out = std::regex_replace(html, std::regex("<title>[^<]*</title>"), "<title>" + text + "</title>");
	// The heading must match this pattern exactly; if its tag in index.html gains another
	// attribute, the old heading stays.
	return std::regex_replace(out, std::regex("<h1 id=\"title\">[^<]*</h1>"), "<h1 id=\"title\">" + text + "</h1>");
}

} // namespace

std::vector<PackedFile> collectGameFiles(const std::string &dataDir, const std::string &musicDir) {
	if (!fs::is_directory(dataDir)) {
		throw KitError("the data folder '" + dataDir + "' does not exist");
	}
	std::vector<PackedFile> files;
	collectFolder(dataDir, "data/", &files);
	if (fs::is_directory(musicDir)) {
		collectFolder(musicDir, "music/", &files);
	}
	// Directory iteration has no fixed order, so sorting by name makes the same files give the
	// same package.
	std::sort(files.begin(), files.end(), [](const PackedFile &a, const PackedFile &b) { return a.name < b.name; });
	return files;
}

WebPageBuild buildWebPage(const std::string &dataDir, const std::string &musicDir, const std::string &engineDir,
	const std::string &outDir, const std::string &title) {
	// Checks the whole list before any output is written, so an incomplete engine folder leaves
	// the output folder untouched.
	for (size_t i = 0; i < kWebPageFilesCount; ++i) {
		if (!fs::is_regular_file(fs::path(engineDir) / kWebPageFiles[i])) {
			throw KitError("'" + engineDir + "' is not a built web page: it has no " + kWebPageFiles[i] +
				" (bash scripts/build-web.sh builds one)");
		}
	}
	const std::vector<PackedFile> files = collectGameFiles(dataDir, musicDir);
	WebPageBuild b;
	b.files = files.size();
	const std::vector<uint8_t> package = packGameFiles(files);
	b.packageBytes = package.size();
	std::string err;
	if (!saveBytes((fs::path(outDir) / "game.data").string(), package, &err)) {
		throw KitError(err);
	}
	b.downloadBytes = package.size();
	for (size_t i = 0; i < kWebPageFilesCount; ++i) {
		const fs::path from = fs::path(engineDir) / kWebPageFiles[i];
		const fs::path to = fs::path(outDir) / kWebPageFiles[i];
		std::vector<uint8_t> bytes = readFileBytes(from.string());
		// Only index.html is changed, and only when a title is given. This happens before saving,
		// so downloadBytes counts the retitled size.
		if (std::string(kWebPageFiles[i]) == "index.html" && !title.empty()) {
			const std::string html = retitle(std::string(bytes.begin(), bytes.end()), title);
			bytes.assign(html.begin(), html.end());
		}
		if (!saveBytes(to.string(), bytes, &err)) {
			throw KitError(err);
		}
		b.downloadBytes += bytes.size();
	}
	return b;
}

// Needs at least three positional arguments, in the order data folder, music folder, output
// folder; they are indexed without a check here. The default engine folder is relative to the
// current directory.
void runWebCommand(const std::vector<std::string> &positional, const std::map<std::string, std::string> &options) {
	const auto engine = options.find("--engine");
	const auto title = options.find("--title");
	const WebPageBuild b = buildWebPage(positional[0], positional[1],
		engine == options.end() ? "build-web" : engine->second, positional[2],
		title == options.end() ? "" : title->second);
	printf("qxkit web: %zu game files in a package of %llu bytes; the page is %llu bytes in all, in '%s'\n", b.files,
		(unsigned long long)b.packageBytes, (unsigned long long)b.downloadBytes, positional[2].c_str());
}

} // namespace kit
