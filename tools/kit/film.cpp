/*
 * Turns a video into an AVI film of 320x200 Cinepak pictures with 8-bit mono sound. buildFilm has
 * ffmpeg write the pictures to a temporary AVI and the sound to a file of bare samples, then pulls
 * the compressed frames out with aviChunks. writeFilm wraps them anew, one record for each frame
 * holding that frame's share of the sound. Since AVI sizes stand before their contents, the nested
 * parts are built from the inside out in separate ByteWriters.
 */
#include "kit/film.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "kit/bytes.h"
#include "kit/process.h"

namespace kit {

namespace {

enum {
	kFilmVideoStream = 0,
	kFilmSoundStream = 1,
	// The middle of the unsigned 8-bit sample range, where the wave is at rest; 0 would be its
	// lowest point.
	kSilence = 128
};

// Writes four characters without a terminator, so code must have at least four.
void fourCc(ByteWriter &w, const char *code) {
	w.append((const uint8_t *)code, 4);
}

// A chunk: its code, its length, its body padded to an even length.
void chunk(ByteWriter &w, const char *code, const std::vector<uint8_t> &body) {
	fourCc(w, code);
	// The length leaves out the padding byte: a 5-byte body is recorded as 5 but takes 14 bytes
	// with its header and padding.
	w.u32((uint32_t)body.size());
	w.append(body);
	if (body.size() & 1) {
		w.u8(0);
	}
}

void list(ByteWriter &w, const char *type, const std::vector<uint8_t> &body) {
	fourCc(w, "LIST");
	// The length includes the four bytes of the type. No padding is needed, as bodies are made of
	// chunks and lists that already have even sizes.
	w.u32((uint32_t)(4 + body.size()));
	fourCc(w, type);
	w.append(body);
}

// Cinepak frame headers are big-endian, unlike the AVI structure around them, which le32 reads.
uint16_t be16(const std::vector<uint8_t> &b, size_t at) {
	return (uint16_t)((b[at] << 8) | b[at + 1]);
}

uint32_t le32(const std::vector<uint8_t> &b, size_t at) {
	return (uint32_t)b[at] | ((uint32_t)b[at + 1] << 8) | ((uint32_t)b[at + 2] << 16) | ((uint32_t)b[at + 3] << 24);
}

// Width, height and strip count stand at bytes 4, 6 and 8 of a Cinepak frame, so ten bytes must be
// there before they are read. An empty frame passes, and writeFilm then stores no picture for it.
void checkFrame(const std::vector<uint8_t> &f, size_t index) {
	if (f.empty()) {
		return;
	}
	if (f.size() < 10 || be16(f, 4) != kFilmWidth || be16(f, 6) != kFilmHeight || be16(f, 8) != 2) {
		throw KitError("film frame " + std::to_string(index) + " is not a 320x200 Cinepak frame of two strips");
	}
}

// With a scale of 1, rate is units a second and length counts the same units: frames for the
// video, samples for the sound. A sampleSize of 0 means that chunks vary in size, as compressed
// frames do; the sound has one byte a sample.
std::vector<uint8_t> streamHeader(const char *type, const char *handler, uint32_t rate, uint32_t length,
	uint32_t bufferSize, uint32_t sampleSize, bool video) {
	ByteWriter w;
	fourCc(w, type);
	if (handler) {
		fourCc(w, handler);
	} else {
		w.u32(0);
	}
	w.u32(0);          // flags
	w.u16(0);          // priority
	w.u16(0);          // language
	w.u32(0);          // initial frames
	w.u32(1);          // scale
	w.u32(rate);
	w.u32(0);          // start
	w.u32(length);
	w.u32(bufferSize);
	w.u32(0xFFFFFFFF); // quality: the default
	w.u32(sampleSize);
	w.u16(0);
	w.u16(0);
	w.u16(video ? kFilmWidth : 0);
	w.u16(video ? kFilmHeight : 0);
	return w.bytes;
}

// The movie data's chunks of one kind, descending into every list.
void collectChunks(const std::vector<uint8_t> &avi, size_t pos, size_t end, bool inMovie, const char *kind,
	std::vector<std::vector<uint8_t>> &out) {
	while (pos + 8 <= end) {
		const std::string code(avi.begin() + pos, avi.begin() + pos + 4);
		const uint32_t len = le32(avi, pos + 4);
		const size_t body = pos + 8;
		// The loop condition keeps body at or below end, so the subtraction cannot wrap, while
		// adding a damaged length to body might.
		if (len > end - body) {
			throw KitError("the AVI file has a chunk '" + code + "' reaching past its end at offset " + std::to_string(pos));
		}
		if ((code == "LIST" || code == "RIFF") && len >= 4) {
			const std::string type(avi.begin() + body, avi.begin() + body + 4);
			// inMovie is passed down, so chunks in lists nested inside "movi" count as well, while
			// those outside it are passed over.
			collectChunks(avi, body + 4, body + len, inMovie || type == "movi", kind, out);
		} else if (inMovie && code.compare(2, 2, kind) == 0) {
			// The first two characters of the code are the stream number and are not compared. A
			// chunk of length 0 is kept as an empty entry, so later frames keep their numbers.
			out.emplace_back(avi.begin() + body, avi.begin() + body + len);
		}
		// The stored length leaves out the padding, so an odd one is stepped over with one byte
		// more. After a last chunk this may pass end, which just stops the loop.
		pos = body + len + (len & 1);
	}
}

// Keeps the last three lines for an error message. Line ends at the tail go first, so they do not
// count as lines: "a\nb\nc\nd\n" gives "b\nc\nd". Shorter output is returned whole.
std::string lastLines(const std::string &output) {
	std::string s = output;
	while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) {
		s.pop_back();
	}
	size_t start = s.size();
	for (int lines = 0; lines < 3 && start > 0; ) {
		--start;
		if (s[start] == '\n' && ++lines == 3) {
			++start;
			break;
		}
	}
	return s.substr(start);
}

// A folder of its own for ffmpeg's files, removed with them.
class ScratchFolder {
public:
	ScratchFolder() {
		std::error_code ec;
		std::string tmpl = (std::filesystem::temp_directory_path(ec) / "qxkit-film-XXXXXX").string();
		// mkdtemp replaces the six X characters in the string itself, so path is taken from tmpl
		// only afterwards.
		if (!mkdtemp(&tmpl[0])) {
			throw KitError(std::string("cannot make a temporary folder: ") + strerror(errno));
		}
		path = tmpl;
	}
	~ScratchFolder() {
		std::error_code ec;
		// The form with an error code is used because a destructor may run while a KitError is on
		// its way, and a second exception would end the program.
		std::filesystem::remove_all(path, ec);
	}
	std::string path;
};

bool hasStream(const std::string &input, const char *selector) {
	const ProcessResult r = runProgram({ "ffprobe", "-v", "error", "-select_streams", selector, "-show_entries",
		"stream=index", "-of", "csv=p=0", "file:" + input }, "", {}, true);
	// A success status is not enough: ffprobe can succeed and list nothing when no stream matches,
	// so a stream index must have been printed.
	return r.status == 0 && r.output.find_first_of("0123456789") != std::string::npos;
}

void runFfmpeg(const std::vector<std::string> &args, const std::string &input, const char *what) {
	// ffmpeg must neither wait for keys nor ask before overwriting, as nobody is there to answer.
	std::vector<std::string> argv = { "ffmpeg", "-nostdin", "-v", "error", "-y" };
	argv.insert(argv.end(), args.begin(), args.end());
	const ProcessResult r = runProgram(argv, "", {}, true);
	if (r.status != 0) {
		throw KitError("ffmpeg could not make the " + std::string(what) + " of '" + input + "': " + lastLines(r.output));
	}
}

} // namespace

size_t filmSoundStart(size_t frame, int fps) {
	// Computed from the start of the film each time, so rounding never adds up, and always even,
	// so sound chunks need no padding. With a rate of 22050 and 12 frames a second, frames 1 and 2
	// start at 1836 and 3674, and frame 12 at exactly 22050. fps must not be 0.
	return 2 * (frame * (kFilmSoundRate / 2) / (size_t)fps);
}

// The frames decide how long the film is: sound beyond the last frame is cut off, and missing
// sound becomes silence.
std::vector<uint8_t> writeFilm(const std::vector<std::vector<uint8_t>> &frames, const std::vector<uint8_t> &sound, int fps) {
	if (fps < 1 || fps > kFilmMaxFps) {
		throw KitError("a film has 1 to " + std::to_string(kFilmMaxFps) + " frames a second, not " + std::to_string(fps));
	}
	if (frames.empty()) {
		throw KitError("a film needs at least one frame");
	}
	size_t videoBuffer = 0, soundBuffer = 0;
	for (size_t i = 0; i < frames.size(); ++i) {
		checkFrame(frames[i], i);
		// The player reads a chunk with its padding byte into a buffer of
		// the larger suggested size.
		videoBuffer = std::max(videoBuffer, (frames[i].size() + 1) & ~(size_t)1);
		soundBuffer = std::max(soundBuffer, filmSoundStart(i + 1, fps) - filmSoundStart(i, fps));
	}
	const uint32_t frameCount = (uint32_t)frames.size();
	const uint32_t soundLength = (uint32_t)filmSoundStart(frames.size(), fps);

	ByteWriter movie;
	for (size_t i = 0; i < frames.size(); ++i) {
		const size_t from = filmSoundStart(i, fps), to = filmSoundStart(i + 1, fps);
		std::vector<uint8_t> share(to - from, kSilence);
		// Once the sound has run out, from lies past its end and must not be used to form an
		// iterator; the share then stays silent.
		if (from < sound.size()) {
			std::copy(sound.begin() + from, sound.begin() + std::min(to, sound.size()), share.begin());
		}
		ByteWriter record;
		chunk(record, "01wb", share);
		// An empty frame gets no picture chunk, but its record keeps the sound and frameCount
		// still includes it.
		if (!frames[i].empty()) {
			chunk(record, "00dc", frames[i]);
		}
		chunk(record, "JUNK", std::vector<uint8_t>(4, 0));
		list(movie, "rec ", record.bytes);
	}

	ByteWriter avih;
	// Microseconds for each frame, rounded down: 83333 at 12 frames a second.
	avih.u32(1000000 / (uint32_t)fps);
	// An upper bound that takes each frame and each share of sound to be as large as the largest.
	avih.u32((uint32_t)((videoBuffer + soundBuffer) * fps)); // max bytes a second
	avih.u32(0);                                                 // padding granularity
	avih.u32(0x100);                                             // interleaved
	avih.u32(frameCount);
	avih.u32(0);                                                 // initial frames
	avih.u32(2);                                                 // streams
	avih.u32((uint32_t)std::max(videoBuffer, soundBuffer));
	avih.u32(kFilmWidth);
	avih.u32(kFilmHeight);
	for (int i = 0; i < 4; ++i) {
		avih.u32(0);
	}

	ByteWriter bitmap;
	bitmap.u32(40);
	bitmap.u32(kFilmWidth);
	bitmap.u32(kFilmHeight);
	bitmap.u16(1);  // planes
	bitmap.u16(24); // bits a pixel
	fourCc(bitmap, "cvid");
	// The size of one picture unpacked at three bytes a pixel, 192000.
	bitmap.u32(kFilmWidth * kFilmHeight * 3);
	for (int i = 0; i < 4; ++i) {
		bitmap.u32(0);
	}

	ByteWriter wave;
	wave.u16(1); // PCM
	wave.u16(1); // mono
	wave.u32(kFilmSoundRate);
	wave.u32(kFilmSoundRate); // bytes a second
	wave.u16(1);              // block align
	wave.u16(8);              // bits a sample

	ByteWriter videoList, soundList, header;
	chunk(videoList, "strh", streamHeader("vids", "cvid", (uint32_t)fps, frameCount, (uint32_t)videoBuffer, 0, true));
	chunk(videoList, "strf", bitmap.bytes);
	chunk(soundList, "strh", streamHeader("auds", nullptr, kFilmSoundRate, soundLength, (uint32_t)soundBuffer, 1, false));
	chunk(soundList, "strf", wave.bytes);
	chunk(header, "avih", avih.bytes);
	// The order of these lists numbers the streams: video first makes it 0 and sound 1, as the
	// codes "00dc" and "01wb" in the records say.
	list(header, "strl", videoList.bytes);
	list(header, "strl", soundList.bytes);

	ByteWriter body;
	fourCc(body, "AVI ");
	list(body, "hdrl", header.bytes);
	list(body, "movi", movie.bytes);
	ByteWriter file;
	fourCc(file, "RIFF");
	// Counts everything after this field, including "AVI ", but not the eight bytes of "RIFF" and
	// the length.
	file.u32((uint32_t)body.bytes.size());
	file.append(body.bytes);
	return file.bytes;
}

std::vector<std::vector<uint8_t>> aviChunks(const std::vector<uint8_t> &avi, const char *kind) {
	std::vector<std::vector<uint8_t>> out;
	collectChunks(avi, 0, avi.size(), false, kind, out);
	return out;
}

void buildFilm(const std::string &input, const std::string &out, int fps) {
	// Tested here as well as in writeFilm, so that a bad rate is refused before it enters the
	// filter text and ffmpeg does its work.
	if (fps < 1 || fps > kFilmMaxFps) {
		throw KitError("a film has 1 to " + std::to_string(kFilmMaxFps) + " frames a second, not " + std::to_string(fps));
	}
	// Opened only to report a missing or unreadable file with the system's reason, rather than as
	// one without video.
	FILE *fp = fopen(input.c_str(), "rb");
	if (!fp) {
		throw KitError("cannot open '" + input + "': " + strerror(errno));
	}
	fclose(fp);
	if (!programExists("ffmpeg") || !programExists("ffprobe")) {
		throw KitError("films are made by ffmpeg and ffprobe, which are not installed (scripts/install-deps.sh installs them)");
	}
	if (!hasStream(input, "v:0")) {
		throw KitError("'" + input + "' has no video that ffmpeg can read");
	}
	// Must live until both files have been read; its destructor clears them away on an exception
	// too.
	ScratchFolder scratch;
	const std::string video = scratch.path + "/video.avi", sound = scratch.path + "/sound.u8";
	// The picture is scaled to fit without distortion and centred on black: 640x320 becomes
	// 320x160 with 20 black rows above and below. checkFrame later insists on the full 320x200.
	const std::string fit = "fps=" + std::to_string(fps) +
		",scale=320:200:force_original_aspect_ratio=decrease:force_divisible_by=2"
		",pad=320:200:(ow-iw)/2:(oh-ih)/2:color=black,setsar=1,format=rgb24";
	// "file:": the name is a file's, whatever it starts with or holds.
	runFfmpeg({ "-i", "file:" + input, "-map", "0:v:0", "-vf", fit, "-c:v", "cinepak", "-min_strips", "2", "-max_strips", "2",
		"-an", video }, input, "pictures");
	// Stays empty when the input has no sound, and writeFilm then makes a silent track.
	std::vector<uint8_t> samples;
	if (hasStream(input, "a:0")) {
		// Bare unsigned 8-bit mono samples without a header, as the wave format in writeFilm
		// declares them, so the file can be cut by sample number.
		runFfmpeg({ "-i", "file:" + input, "-map", "0:a:0", "-ac", "1", "-ar", std::to_string((int)kFilmSoundRate), "-c:a", "pcm_u8",
			"-f", "u8", sound }, input, "sound");
		samples = readFileBytes(sound);
	}
	const std::vector<std::vector<uint8_t>> frames = aviChunks(readFileBytes(video), "dc");
	std::vector<uint8_t> film;
	try {
		film = writeFilm(frames, samples, fps);
	} catch (const KitError &e) {
		// writeFilm knows only frame numbers, so the name of the input is added here.
		throw KitError("'" + input + "': " + e.what());
	}
	std::string err;
	// The film is complete in memory by now, so an earlier failure leaves an existing file at out
	// untouched.
	if (!saveBytes(out, film, &err)) {
		throw KitError(err);
	}
}

} // namespace kit
