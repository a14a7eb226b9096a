// Publishing a game as a web page: the game's data and music packed into one
// package beside a built page of the engine (scripts/build-web.sh makes one).
#ifndef KIT_WEB_H
#define KIT_WEB_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kit {

// One file of a game package, by its name in the page's file system:
// "data/..." or "music/...", with '/' between folders.
struct PackedFile {
	std::string name;
	std::vector<uint8_t> bytes;
};

// The package "game.data" that the page unpacks before the game starts:
// "QXPK", the file count (uint32), for each file its name's length (uint16),
// the name and its size (uint32), then every file's bytes in that order; all
// little-endian. Throws a KitError for a name or a size the fields cannot hold.
std::vector<uint8_t> packGameFiles(const std::vector<PackedFile> &files);
// The reverse, for tests and for checking a page; throws a KitError on a
// damaged package.
std::vector<PackedFile> unpackGameFiles(const std::vector<uint8_t> &package);

// Every file under dataDir and musicDir, named "data/..." and "music/...",
// sorted by name. A music folder that does not exist gives no music (the
// engine plays without); a data folder that does not exist throws.
std::vector<PackedFile> collectGameFiles(const std::string &dataDir, const std::string &musicDir);

struct WebPageBuild {
	size_t files = 0;
	uint64_t packageBytes = 0;
	// What a player downloads: the page, the engine and the package.
	uint64_t downloadBytes = 0;
};

// The files of a page that come from the engine's build.
extern const char *const kWebPageFiles[];
extern const size_t kWebPageFilesCount;

// Writes outDir (created when missing) with the page files of engineDir (a
// built page: its index.html, qx-page.js, qx-page.css, qx.js and qx.wasm) and
// the package of the game; a title that is not empty replaces the page's.
// Throws a KitError naming what is missing or cannot be written.
WebPageBuild buildWebPage(const std::string &dataDir, const std::string &musicDir, const std::string &engineDir,
	const std::string &outDir, const std::string &title);

// qxkit web DATADIR MUSICDIR OUTDIR [--engine DIR] [--title TEXT]
void runWebCommand(const std::vector<std::string> &positional, const std::map<std::string, std::string> &options);

} // namespace kit

#endif // KIT_WEB_H
