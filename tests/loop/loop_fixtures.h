// Shared pieces of the main-loop tests: a throw-away data directory and a
// Game on the headless platform.
#ifndef QX_TEST_LOOP_FIXTURES_H
#define QX_TEST_LOOP_FIXTURES_H

#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "engine/game.h"
#include "support/child_process.h"
#include "support/headless_stub.h"

// A directory under the system's temporary directory, removed with its contents.
class TempDir {
public:
	TempDir();
	~TempDir();
	const std::string &path() const { return _path; }
	// Writes a file at the relative path, creating its directories.
	void write(const std::string &relPath, const std::string &contents) const;
	void write(const std::string &relPath, const std::vector<uint8> &contents) const;
	std::string file(const std::string &relPath) const { return _path + "/" + relPath; }

	TempDir(const TempDir &) = delete;
	TempDir &operator=(const TempDir &) = delete;

private:
	std::string _path;
};

// A Game over a data directory on the headless platform. Tests that do not
// run mainLoop call the members they exercise directly.
struct GameRig {
	HeadlessStub stub;
	std::unique_ptr<Game> game;

	explicit GameRig(const std::string &dataPath, const std::string &savePath = "/nonexistent-saves",
		const std::string &musicPath = "/nonexistent-music");
	~GameRig();

private:
	std::string _dataPath, _savePath, _musicPath;
};

// A test with a Game over a data directory that holds only a start-up scene.
class GameTest : public testing::Test {
protected:
	TempDir data;
	std::unique_ptr<GameRig> rig;
	Game *g = nullptr;

	void SetUp() override;
	// More files for the data directory, written before the Game lists it.
	virtual void writeData() {}
	PlayerInput &input() { return rig->stub._pi; }
};

// Keeps the trace mask of the test and puts the previous one back.
struct DebugMaskScope {
	uint16 saved;
	explicit DebugMaskScope(uint16 mask) : saved(g_debugMask) { g_debugMask = mask; }
	~DebugMaskScope() { g_debugMask = saved; }
};

// A playable scene for the loop: its description "<name>.SCN" shows the
// picture ..\wgp\room.wgp (colour index = (x / 8 + y / 8) % 200 + 1, each
// colour c a grey of value c) with the animation ..\mov\<name>.mov, which
// has `objects` objects (none: the scene has no animation at all). The
// kit's sample common files go with it.
void writeScene(const TempDir &data, const std::string &name, int objects = 1);
// What a data directory without a start-up scene is reported with.
std::string noStartupSceneReport(const std::string &dataPath);
// The palette index the room picture has at (x, y).
int roomColour(int x, int y);


#endif // QX_TEST_LOOP_FIXTURES_H
