/*
 * Builds the inputs of the film tests and checks what a player made of them. filmSpec, filmRecord
 * and soundChunk describe a film, writeAvi turns the description into RIFF bytes from the
 * innermost chunk outwards, and TempDir puts bytes on disk. Pictures come from encodeCinepak,
 * which runs ffmpeg and cuts the frames out of its AVI file, or from cvidFrame, which lays out
 * strips and chunks by hand and can declare false sizes. expectOverlayShows compares in Y, U and V
 * through rgbToCinepak, while FilmStub records the overlays and the sound of a run.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <gtest/gtest.h>
#include "kit/bytes.h"
#include "video_fixtures.h"

namespace fs = std::filesystem;

TempDir::TempDir() {
	std::string templ = (fs::temp_directory_path() / "qxvideo-XXXXXX").string();
	// mkdtemp replaces the X characters in place, so it is given the string's own buffer; _path is
	// set once the directory exists.
	if (!mkdtemp(&templ[0])) {
		throw std::runtime_error("mkdtemp failed");
	}
	_path = templ;
}

TempDir::~TempDir() {
	std::error_code ec;
	// The overload with an error code is taken because a destructor must not throw; what cannot be
	// removed stays behind.
	fs::remove_all(_path, ec);
}

std::string TempDir::write(const std::string &relPath, const Bytes &bytes) const {
	const std::string full = _path + "/" + relPath;
	std::string err;
	if (!kit::saveBytes(full, bytes, &err)) {
		throw std::runtime_error(err);
	}
	return full;
}

// --- Films ---

namespace {

// Writes exactly four bytes whatever the tag's length, so the fields after it keep their offsets:
// a short tag is filled with blanks, a long one cut.
void putTag(kit::ByteWriter &w, const std::string &tag) {
	for (int i = 0; i < 4; ++i) {
		w.u8(i < (int)tag.size() ? (uint8)tag[i] : ' ');
	}
}

// The length field counts the body alone, neither the 8-byte header nor the pad byte. A body of 5
// bytes declares 5 and takes 8 + 5 + 1 = 14 bytes. A declared size of 0 or more changes the field
// but not the bytes written.
Bytes riffChunk(const std::string &tag, const Bytes &body, long long declared = -1) {
	kit::ByteWriter w;
	putTag(w, tag);
	w.u32((uint32)(declared >= 0 ? declared : (long long)body.size()));
	w.append(body);
	if (body.size() & 1) {
		w.u8(0);
	}
	return w.bytes;
}

// The list type is part of the body, so a list without items declares a length of 4.
Bytes riffList(const std::string &type, const std::vector<Bytes> &items, long long declared = -1) {
	kit::ByteWriter w;
	putTag(w, type);
	for (const Bytes &item : items) {
		w.append(item);
	}
	return riffChunk("LIST", w.bytes, declared);
}

// The first two characters of a chunk tag are the stream number; the last two tell pictures ("dc")
// from sound ("wb").
bool isStream(const AviChunk &c, const char *kind) {
	return c.tag.size() == 4 && c.tag.compare(2, 2, kind) == 0;
}

uint32 largestChunk(const AviSpec &spec, const char *kind) {
	size_t largest = 0;
	for (const AviRecord &r : spec.records) {
		for (const AviChunk &c : r.chunks) {
			if (isStream(c, kind)) {
				// Sizes are rounded up to even, as the chunks are padded in the file: 5 bytes
				// count as 6.
				largest = std::max(largest, (c.data.size() + 1) & ~(size_t)1);
			}
		}
	}
	return (uint32)largest;
}

// Gives the 56-byte body of a "strh" chunk: the type and eleven 32-bit fields, then 8 bytes of
// frame rectangle.
Bytes streamHeader(const std::string &type, uint32 handler, uint32 rate, uint32 length, uint32 bufferSize,
	uint32 sampleSize) {
	kit::ByteWriter w;
	putTag(w, type);
	w.u32(handler);
	w.u32(0);    // flags
	w.u32(0);    // priority and language
	w.u32(0);    // initial frames
	w.u32(1);    // scale
	w.u32(rate); // rate / scale = samples a second
	w.u32(0);    // start
	w.u32(length);
	w.u32(bufferSize);
	w.u32(0xFFFFFFFF); // quality
	w.u32(sampleSize);
	w.u32(0); // frame rectangle
	w.u32(0);
	return riffChunk("strh", w.bytes);
}

// The first character lands in the lowest byte, so that a little-endian write puts the tag back in
// reading order: "cvid" is 0x64697663. The tag must have four characters.
uint32 fourcc(const std::string &tag) {
	return (uint32)(uint8)tag[0] | ((uint32)(uint8)tag[1] << 8) | ((uint32)(uint8)tag[2] << 16) |
		((uint32)(uint8)tag[3] << 24);
}

} // namespace

Bytes writeAvi(const AviSpec &spec) {
	// Negative values in the spec mean "work it out"; 0 is a value of its own and is written as
	// given.
	const uint32 frames = (uint32)(spec.frames >= 0 ? spec.frames : (long long)spec.records.size());
	kit::ByteWriter avih;
	avih.u32(spec.usPerFrame);
	avih.u32(0);    // max bytes a second
	avih.u32(0);    // padding granularity
	avih.u32(0x10); // has an index (none is written: the engine never reads it)
	avih.u32(frames);
	avih.u32(0); // initial frames
	avih.u32(spec.streams);
	avih.u32(0); // suggested buffer size
	avih.u32(spec.width);
	avih.u32(spec.height);
	for (int i = 0; i < 4; ++i) {
		avih.u32(0);
	}

	const uint32 videoBuffer = (uint32)(spec.videoBufferSize >= 0 ? spec.videoBufferSize : largestChunk(spec, "dc"));
	const uint32 audioBuffer = (uint32)(spec.audioBufferSize >= 0 ? spec.audioBufferSize : largestChunk(spec, "wb"));
	kit::ByteWriter bmp;
	bmp.u32(40);
	bmp.u32((uint32)(spec.bitmapWidth >= 0 ? spec.bitmapWidth : spec.width));
	bmp.u32((uint32)(spec.bitmapHeight >= 0 ? spec.bitmapHeight : spec.height));
	bmp.u16(spec.planes);
	bmp.u16(spec.bitCount);
	putTag(bmp, "cvid");
	bmp.u32(spec.width * spec.height * 3);
	for (int i = 0; i < 4; ++i) {
		bmp.u32(0);
	}
	// With a scale of 1 the rate is whole frames a second: 100000 microseconds a frame give 10.
	// The lower bound of 1 keeps a frame time of 0 from dividing by zero.
	const Bytes videoList = riffList("strl", {
		streamHeader(spec.videoType, fourcc(spec.videoHandler), 1000000 / std::max(spec.usPerFrame, 1u), frames,
			videoBuffer, 0),
		riffChunk("strf", bmp.bytes) });

	kit::ByteWriter wave;
	wave.u16(spec.formatTag);
	wave.u16(spec.channels);
	wave.u32(spec.sampleRate);
	// Bytes a second, then bytes a sample frame: 44100 and 1 for the default 8-bit mono sound.
	wave.u32(spec.sampleRate * spec.channels * spec.bitsPerSample / 8);
	wave.u16(spec.channels * spec.bitsPerSample / 8);
	wave.u16(spec.bitsPerSample);
	const Bytes audioList = riffList("strl", {
		streamHeader(spec.audioType, spec.audioHandler, spec.sampleRate, 0, audioBuffer, 1),
		riffChunk("strf", wave.bytes) });

	std::vector<Bytes> headers;
	// The video list goes in exactly once, before or after the main header; the filler, when asked
	// for, follows the main header directly.
	if (spec.videoFormatFirst) {
		headers.push_back(videoList);
	}
	headers.push_back(riffChunk("avih", avih.bytes));
	if (spec.junkSize >= 0) {
		headers.push_back(riffChunk("JUNK", Bytes((size_t)spec.junkSize, 0)));
	}
	if (!spec.videoFormatFirst) {
		headers.push_back(videoList);
	}
	headers.push_back(audioList);

	std::vector<Bytes> top = { riffList("hdrl", headers) };
	if (spec.infoList) {
		top.push_back(riffList("INFO", { riffChunk("ISFT", Bytes(14, 'q')), riffChunk("ICMT", Bytes(6, 'c')) }));
	}
	std::vector<Bytes> records;
	// False sizes pass through to the length fields of chunks and records here, while the lists
	// around them still declare the bytes really present.
	for (const AviRecord &r : spec.records) {
		std::vector<Bytes> chunks;
		for (const AviChunk &c : r.chunks) {
			chunks.push_back(riffChunk(c.tag, c.data, c.declaredSize));
		}
		records.push_back(riffList("rec ", chunks, r.declaredSize));
	}
	top.push_back(riffList("movi", records));

	kit::ByteWriter form;
	putTag(form, spec.formType);
	for (const Bytes &b : top) {
		form.append(b);
	}
	return riffChunk("RIFF", form.bytes);
}

AviRecord filmRecord(const Bytes &picture, const Bytes &sound, bool closed) {
	AviRecord r;
	if (!sound.empty()) {
		r.chunks.push_back({ "01wb", sound });
	}
	r.chunks.push_back({ "00dc", picture });
	if (closed) {
		r.chunks.push_back({ "JUNK", Bytes(4, 0) });
	}
	return r;
}

AviSpec filmSpec(const std::vector<Bytes> &pictures, const std::vector<Bytes> &sounds) {
	AviSpec spec;
	for (size_t i = 0; i < pictures.size(); ++i) {
		// A picture without a matching sound gets an empty one, for which filmRecord writes no
		// sound chunk; sounds beyond the last picture are not used.
		spec.records.push_back(filmRecord(pictures[i], i < sounds.size() ? sounds[i] : Bytes()));
	}
	return spec;
}

Bytes soundChunk(int size, int seed) {
	Bytes b((size_t)size);
	for (int i = 0; i < size; ++i) {
		// The values run from 129 to 248 and repeat after 120 bytes; seed 0 starts at 129, seed 1
		// at 166. The seed must not be negative, since a negative remainder could give 128.
		b[i] = (uint8)(129 + (seed * 37 + i) % 120);
	}
	return b;
}

std::vector<int16> playedSamples(const std::vector<Bytes> &chunks) {
	std::vector<int16> out;
	for (const Bytes &c : chunks) {
		// The step of two starts afresh in each chunk, so 5 bytes give the samples at 0, 2 and 4.
		// A byte of 129 becomes 256, and 0 becomes -32768.
		for (size_t i = 0; i < c.size(); i += 2) {
			out.push_back((int16)((c[i] - 128) * 256));
		}
	}
	return out;
}

// --- Cinepak frames built by hand ---

namespace {

// High byte first; bits above the lowest 16 are dropped.
void appendWord(Bytes &b, uint32 v) {
	b.push_back((uint8)(v >> 8));
	b.push_back((uint8)v);
}

} // namespace

void appendLong(Bytes &b, uint32 v) {
	appendWord(b, v >> 16);
	appendWord(b, v & 0xFFFF);
}

// Works from the inside out, because each size field covers what follows it: chunk headers take 4
// bytes, strip headers 12 and the frame header 10. One strip with one chunk of 6 payload bytes
// gives sizes of 10, 22 and 32.
Bytes cvidFrame(const std::vector<CvidStrip> &strips, uint8 flags, int w, int h) {
	Bytes body;
	for (const CvidStrip &s : strips) {
		Bytes chunks;
		for (const CvidChunk &c : s.chunks) {
			appendWord(chunks, c.id);
			appendWord(chunks, (uint32)(c.declaredSize >= 0 ? c.declaredSize : (int)c.payload.size() + 4));
			chunks.insert(chunks.end(), c.payload.begin(), c.payload.end());
		}
		chunks.insert(chunks.end(), s.tail.begin(), s.tail.end());
		appendWord(body, 0x1000);
		appendWord(body, (uint32)(s.declaredSize >= 0 ? s.declaredSize : (int)chunks.size() + 12));
		// The strip's rectangle starts at 0, 0 and carries the strip's own height, whatever strips
		// came before it.
		appendWord(body, 0);
		appendWord(body, 0);
		appendWord(body, s.height);
		appendWord(body, (uint32)w);
		body.insert(body.end(), chunks.begin(), chunks.end());
	}
	Bytes frame;
	// The frame length is always the real one and has 24 bits: the top byte goes here, the lower
	// two as a word.
	const uint32 length = (uint32)body.size() + 10;
	frame.push_back(flags);
	frame.push_back((uint8)(length >> 16));
	appendWord(frame, length & 0xFFFF);
	appendWord(frame, (uint32)w);
	appendWord(frame, (uint32)h);
	appendWord(frame, (uint32)strips.size());
	frame.insert(frame.end(), body.begin(), body.end());
	return frame;
}

Bytes cvidVectors(const std::vector<CvidVector> &entries) {
	Bytes b;
	for (const CvidVector &e : entries) {
		// U and V are signed and stored as two's complement bytes, so -1 becomes 0xFF.
		b.insert(b.end(), e.y, e.y + 4);
		b.push_back((uint8)e.u);
		b.push_back((uint8)e.v);
	}
	return b;
}

// --- Cinepak frames from ffmpeg ---

namespace {

// The chunks of a RIFF list body, descending into every list.
void collectVideoChunks(const Bytes &file, size_t pos, size_t end, std::vector<Bytes> *out) {
	while (pos + 8 <= end) {
		const std::string tag(file.begin() + pos, file.begin() + pos + 4);
		const uint32 len = READ_LE_UINT32(&file[pos + 4]);
		const size_t body = pos + 8;
		// Checked before the body is touched; past this point the copy and the recursion stay
		// inside the parent.
		if (body + len > end) {
			throw std::runtime_error("ffmpeg's AVI file has a chunk past its end");
		}
		if (tag == "LIST" || tag == "RIFF") {
			// The first 4 bytes of a list body are its type, not a chunk. An empty list leaves too
			// little for a chunk header, so the recursion ends at once.
			collectVideoChunks(file, body + 4, body + len, out);
		} else if (tag.compare(2, 2, "dc") == 0) {
			out->push_back(Bytes(file.begin() + body, file.begin() + body + len));
		}
		// The pad byte of an odd chunk is not in its length; without this step the next header
		// would be read one byte early.
		pos = body + len + (len & 1);
	}
}

} // namespace

std::vector<Bytes> encodeCinepak(const TempDir &dir, const std::vector<RgbImage> &frames) {
	Bytes raw;
	for (const RgbImage &f : frames) {
		// Raw video has no header and the command states the size, so a picture of another size
		// would shift all that follow.
		if (f.w != 320 || f.h != 200) {
			throw std::runtime_error("film pictures are 320x200");
		}
		raw.insert(raw.end(), f.rgb.begin(), f.rgb.end());
	}
	const std::string in = dir.write("frames.rgb", raw);
	const std::string out = dir.path() + "/frames.avi";
	const std::string cmd = "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt rgb24 -s 320x200 -r 10 -i '" + in +
		"' -c:v cinepak -min_strips 2 -max_strips 2 -an '" + out + "'";
	if (system(cmd.c_str()) != 0) {
		throw std::runtime_error("ffmpeg failed (scripts/install-deps.sh installs it): " + cmd);
	}
	const Bytes file = kit::readFileBytes(out);
	std::vector<Bytes> chunks;
	collectVideoChunks(file, 0, file.size(), &chunks);
	// Callers pair frames with pictures by index, which needs one chunk a picture.
	if (chunks.size() != frames.size()) {
		throw std::runtime_error("ffmpeg wrote " + std::to_string(chunks.size()) + " frames for " +
			std::to_string(frames.size()));
	}
	return chunks;
}

RgbImage bandsPicture(int squareX) {
	static const uint32 kTop[8] = { 0xC02020, 0x20C020, 0x2020C0, 0xC0C020, 0x20C0C0, 0xC020C0, 0xE0E0E0, 0x404040 };
	static const uint32 kBottom[4] = { 0x806040, 0x408060, 0x604080, 0xA0A0A0 };
	RgbImage pic(320, 200);
	for (int y = 0; y < 200; ++y) {
		for (int x = 0; x < 320; ++x) {
			uint32 c = y < 100 ? kTop[x / 40] : kBottom[x / 80];
			// The square covers 40x40 pixels in rows 140 to 179; a part beyond the picture's edge
			// is simply not drawn.
			if (y >= 140 && y < 180 && x >= squareX && x < squareX + 40) {
				c = 0xF0F060;
			}
			pic.setPixel(x, y, c);
		}
	}
	return pic;
}

const EncodedFilm &movingBandsFilm() {
	static EncodedFilm film;
	// An empty frame list marks the first call. The film is static, so the returned reference
	// stays valid, and the directory can go once the frames are in memory.
	if (film.frames.empty()) {
		TempDir dir;
		for (int i = 0; i < 6; ++i) {
			film.pictures.push_back(bandsPicture(8 + 16 * i));
		}
		film.frames = encodeCinepak(dir, film.pictures);
	}
	return film;
}

// --- The colour space of the overlay ---

namespace {

// Rounds to nearest with halves away from zero, where plain division would cut towards zero: 5 / 2
// gives 3 and -5 / 2 gives -3. The divisor must be positive.
int roundDiv(int n, int d) {
	return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
}

uint8 clampByte(int v) {
	return (uint8)std::min(255, std::max(0, v));
}

} // namespace

// Solves the overlay's equations for Y: with V = (R - Y) / 2 and U = (B - Y) / 2 put into G, 7Y =
// 2R + 4G + B. For 0xC02020 that is 544 / 7, so Y is 78, U is -23 + 128 = 105 and V is 57 + 128 =
// 185.
void rgbToCinepak(uint32 rgb, int *y, int *u, int *v) {
	const int r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
	*y = roundDiv(2 * r + 4 * g + b, 7);
	*u = std::min(255, std::max(0, roundDiv(b - *y, 2) + 128));
	*v = std::min(255, std::max(0, roundDiv(r - *y, 2) + 128));
}

RgbImage overlayToRgb(const Bytes &uyvy, int w, int h) {
	RgbImage img(w, h);
	for (int y = 0; y < h; ++y) {
		for (int x = 0; x < w; ++x) {
			// Two pixels share 4 bytes. Pixel 5 lies in the group at byte 8 of its row and takes
			// its luma from offset 3, the second Y.
			const uint8 *p = &uyvy[(size_t)y * w * 2 + (x / 2) * 4];
			const int u = p[0] - 128, luma = p[1 + (x & 1) * 2], v = p[2] - 128;
			const uint8 r = clampByte(luma + 2 * v), g = clampByte(luma - u / 2 - v), b = clampByte(luma + 2 * u);
			img.setPixel(x, y, ((uint32)r << 16) | (g << 8) | b);
		}
	}
	return img;
}

void expectOverlayShows(const RgbImage &picture, const Bytes &overlay, int tolerance, const std::string &what) {
	// A wrong size is reported and ends the check, since the loop below would index past a short
	// overlay.
	if (overlay.size() != (size_t)picture.w * picture.h * 2) {
		ADD_FAILURE() << what << ": overlay of " << overlay.size() << " bytes for a " << picture.w << "x"
			<< picture.h << " picture";
		return;
	}
	int count = 0, firstX = -1, firstY = -1, worst = 0;
	for (int y = 0; y < picture.h; ++y) {
		for (int x = 0; x < picture.w; ++x) {
			int ey, eu, ev;
			rgbToCinepak(picture.pixel(x, y), &ey, &eu, &ev);
			const uint8 *p = &overlay[(size_t)y * picture.w * 2 + (x / 2) * 4];
			// U and V are shared by a pair of pixels, so a picture whose colour changes inside a
			// pair differs here even if it was converted well.
			const int d = std::max({ abs(p[1 + (x & 1) * 2] - ey), abs(p[0] - eu), abs(p[2] - ev) });
			worst = std::max(worst, d);
			// The count rises only for pixels beyond the tolerance, and the first of them leaves
			// its position.
			if (d > tolerance && count++ == 0) {
				firstX = x;
				firstY = y;
			}
		}
	}
	if (count == 0) {
		return;
	}
	// The image names come from the running test, so a failing comparison must happen inside one.
	// Slashes, as in the names of parameterised tests, would otherwise read as directories.
	const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
	std::string name = std::string(info->test_suite_name()) + "." + info->name() + "." + what;
	std::replace(name.begin(), name.end(), '/', '_');
	const std::string expectedPng = saveFailureImage(picture, name + "-expected");
	const std::string actualPng = saveFailureImage(overlayToRgb(overlay, picture.w, picture.h), name + "-actual");
	ADD_FAILURE() << what << ": " << count << " pixels differ by more than " << tolerance << " in Y, U or V (worst "
		<< worst << "), first at (" << firstX << ", " << firstY << "); see " << expectedPng << " and " << actualPng;
}

// --- The platform ---

FilmStub::FilmStub() {
	init("films", 640, 480);
}

void FilmStub::setYUV(bool flag, int w, int h) {
	// Asked before the base class acts, while hasOverlay still tells the state before the call.
	if (flag && !hasOverlay()) {
		++overlaysCreated;
	}
	HeadlessStub::setYUV(flag, w, h);
}

uint8 *FilmStub::lockYUV(int *pitch) {
	// Refuses without reaching the base class and leaves the pitch unset.
	if (refuseLock) {
		return 0;
	}
	return HeadlessStub::lockYUV(pitch);
}

void FilmStub::unlockYUV() {
	// The base class decides whether an unlock shows anything; a changed display count is the sign
	// that it did.
	const int before = overlayDisplayCount();
	HeadlessStub::unlockYUV();
	if (overlayDisplayCount() != before) {
		shown.push_back({ displayedOverlay(), getTimeStamp() });
	}
	// Runs after the entry is stored, so the hook can already look at the last element of shown.
	if (onShow) {
		onShow();
	}
}

void FilmStub::sleep(int duration) {
	++sleeps;
	HeadlessStub::sleep(duration);
	if (!isAudioRunning()) {
		return;
	}
	// The wait in milliseconds becomes output frames, with a fraction of a frame dropped. The
	// values come as left and right pairs, hence the step of two below.
	const std::vector<int16> pulled = pullAudio(duration * kDefaultSampleRate / 1000);
	for (size_t i = 0; i < pulled.size(); i += 2) {
		EXPECT_EQ(pulled[i], pulled[i + 1]) << "left and right differ at output frame " << sound.size();
		sound.push_back(pulled[i]);
	}
}

void FilmStub::startAudio(AudioCallback callback, void *param) {
	++audioStarts;
	HeadlessStub::startAudio(callback, param);
}
