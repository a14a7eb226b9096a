// Fixtures of the film tests: films of the game's AVI shape written here
// around Cinepak frames from ffmpeg or built by hand, the colour space the
// frames are compared in, and a headless platform that keeps every shown
// overlay and pulls the film's sound while the player waits.
#ifndef QX_TEST_VIDEO_FIXTURES_H
#define QX_TEST_VIDEO_FIXTURES_H

#include <functional>
#include <string>
#include <vector>
#include "support/headless_stub.h"
#include "support/png_image.h"

typedef std::vector<uint8> Bytes;

// A directory under the system's temporary directory, removed with its contents.
class TempDir {
public:
	TempDir();
	~TempDir();
	const std::string &path() const { return _path; }
	// Writes the file at the relative path, creating its directories; returns its full path.
	std::string write(const std::string &relPath, const Bytes &bytes) const;

	TempDir(const TempDir &) = delete;
	TempDir &operator=(const TempDir &) = delete;

private:
	std::string _path;
};

// --- Films ---

struct AviChunk {
	std::string tag; // four characters
	Bytes data;      // written as is, then padded to an even length
	// The length field when it must differ from data.size() (damaged films).
	long long declaredSize = -1;
};

// One record of the movie data, written as a "LIST" of type "rec ".
struct AviRecord {
	std::vector<AviChunk> chunks;
	// The record list's length field when it must differ from the real one.
	long long declaredSize = -1;
};

// Every header field the player looks at; the defaults are the game's shape.
struct AviSpec {
	uint32 usPerFrame = 100000;
	long long frames = -1; // -1: one frame per record
	uint32 streams = 2;
	uint32 width = 320, height = 200;
	std::string videoType = "vids", videoHandler = "cvid";
	std::string audioType = "auds";
	uint32 audioHandler = 0;
	long long videoBufferSize = -1, audioBufferSize = -1; // -1: the largest chunk of the stream
	uint16 formatTag = 1, channels = 1, bitsPerSample = 8;
	uint32 sampleRate = 44100;
	long long bitmapWidth = -1, bitmapHeight = -1; // -1: width and height
	uint16 planes = 1, bitCount = 24;
	std::string formType = "AVI ";
	// A "JUNK" filler of this many bytes before the stream lists (-1: none),
	// and a "LIST" of type "INFO" with two sub-chunks after them.
	long long junkSize = -1;
	bool infoList = false;
	// The video stream list before the main header, as no real file has it.
	bool videoFormatFirst = false;
	std::vector<AviRecord> records;
};

Bytes writeAvi(const AviSpec &spec);

// The game's record: the sound chunk (when not empty), the picture, and a
// closing "JUNK" chunk that ends the frame for the player.
AviRecord filmRecord(const Bytes &picture, const Bytes &sound, bool closed = true);
// A film of one record per picture; sounds[i] (when present) goes with picture i.
AviSpec filmSpec(const std::vector<Bytes> &pictures, const std::vector<Bytes> &sounds = {});

// `size` bytes of 8-bit sound whose bytes never equal 128 (silence), each
// chunk with values of its own: byte i is 129 + (seed * 37 + i) % 120.
Bytes soundChunk(int size, int seed);
// What the player makes of the chunks once they play: every second byte,
// centred and scaled to 16 bits, one mono value per output frame.
std::vector<int16> playedSamples(const std::vector<Bytes> &chunks);

// --- Cinepak frames built by hand (big-endian, as the format is) ---

struct CvidChunk {
	uint16 id;
	Bytes payload;
	// The size field when it must differ from payload.size() + 4.
	int declaredSize = -1;
};

struct CvidStrip {
	uint16 height = 100;
	std::vector<CvidChunk> chunks;
	// Bytes after the chunks, counted in the strip's size.
	Bytes tail;
	int declaredSize = -1;
};

struct CvidVector {
	uint8 y[4];
	int8_t u, v;
};

Bytes cvidFrame(const std::vector<CvidStrip> &strips, uint8 flags = 0, int w = 320, int h = 200);
// A codebook payload: six bytes an entry.
Bytes cvidVectors(const std::vector<CvidVector> &entries);
void appendLong(Bytes &b, uint32 v);

// --- Cinepak frames from ffmpeg ---

// ffmpeg's Cinepak encoder on 320x200 pictures, two strips a frame as the
// films have them: the picture chunk of every frame, read out of the AVI
// file ffmpeg writes (whose own container the engine does not accept).
std::vector<Bytes> encodeCinepak(const TempDir &dir, const std::vector<RgbImage> &frames);

// Six pictures of colour bands on 4-pixel boundaries, with a square that
// moves right 16 pixels a frame over the lower half, and their frames from
// ffmpeg (encoded once per test program).
struct EncodedFilm {
	std::vector<RgbImage> pictures;
	std::vector<Bytes> frames;
};
const EncodedFilm &movingBandsFilm();
RgbImage bandsPicture(int squareX);

// --- The colour space of the overlay ---

// Cinepak's own colour space: R = Y + 2V, G = Y - U/2 - V, B = Y + 2U, with
// U and V stored plus 128 in the overlay.
void rgbToCinepak(uint32 rgb, int *y, int *u, int *v);
RgbImage overlayToRgb(const Bytes &uyvy, int w, int h);

// Checks that every pixel of the packed U, Y0, V, Y1 overlay is within
// `tolerance` of the picture in Y, U and V; on failure saves both pictures
// as PNGs named after the test and `what`.
void expectOverlayShows(const RgbImage &picture, const Bytes &overlay, int tolerance, const std::string &what);

// --- The platform ---

// The headless platform, keeping a copy of every overlay it shows with the
// clock at that moment, and pulling the film's sound for the whole of each
// wait while an audio output is open.
class FilmStub : public HeadlessStub {
public:
	struct Shown {
		Bytes overlay;
		uint32 at;
	};

	std::vector<Shown> shown;
	std::vector<int16> sound; // left values only; the right ones are checked equal
	int overlaysCreated = 0;
	int audioStarts = 0;
	int sleeps = 0;
	bool refuseLock = false;
	// Runs after every unlockYUV, shown or not.
	std::function<void()> onShow;

	FilmStub();
	void setYUV(bool flag, int w, int h) override;
	uint8 *lockYUV(int *pitch) override;
	void unlockYUV() override;
	void sleep(int duration) override;
	void startAudio(AudioCallback callback, void *param) override;
};

#endif // QX_TEST_VIDEO_FIXTURES_H
