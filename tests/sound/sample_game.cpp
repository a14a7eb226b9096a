/*
 * Works out what the sample game should sound like and holds the recorded output against it,
 * sample for sample. musicTrack and wavEffect turn files into OutputSound frames at the output
 * rate, and mixed gives their level at a given moment. placeEvents walks the recording between
 * boundaries, using applyEvents on trial copies and firstDifference to decide which events explain
 * a change. The Placed list it fills then feeds mixPlaced, mixPeak and the report. Placed and
 * SoundEvent hold plain pointers to the sounds, so those must outlive both lists. momentOf stands
 * apart and only reads the game's tables.
 */
#include "sample_game.h"
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include "engine/game.h"
#include "mixer/audio_fixtures.h"
#include "support/png_image.h"

// Global variables of the sample game's scripts.
static const int kVarKeyTaken = 20;
static const int kVarChestOpen = 21;

// Objects are found by name among the first _sceneObjectsCount entries, so with a count of 0 the
// loop does not run, and heroX stays 0 and doorOpen false.
GameMoment momentOf(const Game &g) {
	GameMoment m;
	m.scene = g._sceneNumber;
	m.objects = g._sceneObjectsCount;
	m.keyTaken = g._varsTable[kVarKeyTaken] == 1;
	m.chestOpen = g._varsTable[kVarChestOpen] == 1;
	for (int i = 0; i < g._sceneObjectsCount; ++i) {
		const SceneObject &so = g._sceneObjectsTable[i];
		if (strcmp(so.name, "HERO") == 0) {
			m.heroX = so.x;
		}
		// The door's motions are shut, then open.
		if (strcmp(so.name, "DOOR") == 0 && so.state != 0) {
			m.doorOpen = so.motionNum2 == so.motionInit + 1;
		}
	}
	return m;
}

// A looping sound wraps: with 100 frames, i = 250 reads frame 50. The length test comes first
// because the remainder by zero is undefined. At volume 192 a sample of 1000 becomes 192000 >> 8 =
// 750; at 256 it is unchanged.
int OutputSound::mixed(long i, int c) const {
	const long n = frameCount();
	if (n == 0 || i < 0 || (!loops && i >= n)) {
		return 0;
	}
	return (frames[(i % n) * 2 + c] * volume) >> 8;
}

OutputSound musicTrack(const std::string &name, const std::string &oggPath) {
	OutputSound s;
	s.name = name;
	s.volume = 192;
	s.loops = true;
	const std::vector<int16_t> decoded = decodeOgg(oggPath);
	s.frames.assign(decoded.begin(), decoded.end());
	// A short or empty decode is recorded as a failure, but the sound is still returned; without
	// frames it mixes as silence.
	EXPECT_GT(s.frameCount(), kOutputRate) << oggPath << ": no track of a second or more";
	return s;
}

OutputSound wavEffect(const std::string &name, const std::string &wavPath) {
	OutputSound s;
	s.name = name;
	std::ifstream in(wavPath, std::ios::binary);
	const std::vector<uint8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// The fields below are read at fixed offsets, so only a 44-byte header with the data chunk
	// right after the format chunk is accepted.
	if (bytes.size() < 44 || std::string(bytes.begin() + 8, bytes.begin() + 16) != "WAVEfmt " ||
		std::string(bytes.begin() + 36, bytes.begin() + 40) != "data") {
		ADD_FAILURE() << wavPath << ": missing, or not a plain WAV file";
		return s;
	}
	const int channels = READ_LE_UINT16(&bytes[22]);
	const int rate = (int)READ_LE_UINT32(&bytes[24]);
	const int bits = READ_LE_UINT16(&bytes[34]);
	// The size in the header is cut to the bytes present, so a truncated file is not read past its
	// end.
	const long size = std::min((long)READ_LE_UINT32(&bytes[40]), (long)bytes.size() - 44);
	if (READ_LE_UINT16(&bytes[20]) != 1 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) ||
		(rate != 11025 && rate != 22050)) {
		ADD_FAILURE() << wavPath << ": not a format the game's sounds are made in";
		return s;
	}
	const uint8 *data = &bytes[44];
	const long count = bits == 8 ? size : size / 2;
	// 8-bit samples are unsigned around 128 and are widened to the 16-bit range: 0 gives -32768,
	// 128 gives 0 and 255 gives 32512.
	auto sample = [&](long i) { return bits == 8 ? (data[i] - 128) * 256 : (int16)READ_LE_UINT16(data + 2 * i); };
	// Positions in 1/256 of a file sample, as the mixer keeps them.
	const long step = (long)rate * 256 / kOutputRate;
	// At 11025 Hz the step is 128, so a mono file's positions 0, 128, 256 read samples 0, 0, 1; at
	// 22050 Hz it is 256 and each sample is read once.
	for (long pos = 0;;) {
		if ((pos >> 8) >= count) {
			break;
		}
		const int left = sample(pos >> 8);
		pos += step;
		int right = left;
		// The position counts single samples, not stereo pairs, so the right side takes its own
		// step. A file that ends after a left sample gives no frame for it.
		if (channels == 2) {
			if ((pos >> 8) >= count) {
				break;
			}
			right = sample(pos >> 8);
			pos += step;
		}
		s.frames.push_back((int16)left);
		s.frames.push_back((int16)right);
	}
	return s;
}

SampleSounds::SampleSounds()
	: gardenMusic(musicTrack("the garden's track", QX_BINARY_DIR "/game/music/track03.ogg")),
	  roomMusic(musicTrack("the room's track", QX_BINARY_DIR "/game/music/track09.ogg")),
	  pickup(wavEffect("the key's chime", QX_BINARY_DIR "/game/data/wav/pickup.wav")),
	  creak(wavEffect("the chest's creak", QX_BINARY_DIR "/game/data/wav/creak.wav")),
	  door(wavEffect("the door", QX_BINARY_DIR "/game/data/wav/door.wav")) {
}

// The end is exclusive, so a sound stopped and another started at the same frame do not overlap.
// The sum stays an int to keep what goes beyond 16 bits.
static int placedSum(const std::vector<Placed> &placed, long i, int c) {
	int sum = 0;
	for (const Placed &p : placed) {
		if (i >= p.start && i < p.end) {
			sum += p.sound->mixed(i - p.start, c);
		}
	}
	return sum;
}

std::vector<int> mixPlaced(const std::vector<Placed> &placed, long frames) {
	std::vector<int> mix(frames * 2);
	for (long i = 0; i < frames; ++i) {
		mix[i * 2] = placedSum(placed, i, 0);
		mix[i * 2 + 1] = placedSum(placed, i, 1);
	}
	return mix;
}

// The frame of [from, to) where `played` first differs from the mix, or -1.
static long firstDifference(const std::vector<int16> &played, const std::vector<Placed> &placed, long from, long to) {
	for (long i = from; i < to; ++i) {
		for (int c = 0; c < 2; ++c) {
			// The recording holds 16-bit samples, so the sum is clipped before comparing; a sum of
			// 40000 matches a played 32767.
			if (played[i * 2 + c] != CLIP(placedSum(placed, i, c), -32768, 32767)) {
				return i;
			}
		}
	}
	return -1;
}

// Applies events [first, first + n) at `frame`; false when one stops a
// sound that is not playing.
static bool applyEvents(const std::vector<SoundEvent> &events, size_t first, size_t n, long frame,
	std::vector<Placed> *placed) {
	for (size_t e = first; e < first + n; ++e) {
		if (!events[e].stops) {
			// LONG_MAX as the end marks a sound still playing, which is what a later stop looks
			// for.
			placed->push_back(Placed{ events[e].sound, frame, LONG_MAX });
			continue;
		}
		bool found = false;
		for (Placed &p : *placed) {
			if (p.sound == events[e].sound && p.end == LONG_MAX) {
				p.end = frame;
				found = true;
			}
		}
		if (!found) {
			return false;
		}
	}
	return true;
}

static std::string describe(const SoundEvent &ev) {
	return ev.sound->name + (ev.stops ? " stopping" : " starting");
}

// Each interval runs from one boundary to the next, the last to the end of the recording; an empty
// one counts as matching. On failure, placed and at keep what was found before it.
std::string placeEvents(const std::vector<int16> &played, const std::vector<long> &boundaries,
	const std::vector<SoundEvent> &events, std::vector<Placed> *placed, std::vector<long> *at) {
	placed->clear();
	at->clear();
	const long frames = (long)played.size() / 2;
	size_t next = 0;
	for (size_t k = 0; k < boundaries.size(); ++k) {
		const long from = boundaries[k];
		const long to = k + 1 < boundaries.size() ? boundaries[k + 1] : frames;
		const long differs = firstDifference(played, *placed, from, to);
		if (differs < 0) {
			continue;
		}
		bool explained = false;
		// The fewest events that explain the whole interval win. When the garden's track stops and
		// the room's starts at one boundary, n = 1 leaves the room's track unexplained and n = 2
		// fits. Each try works on a copy, so a failed one leaves no trace.
		for (size_t n = 1; !explained && next + n <= events.size(); ++n) {
			std::vector<Placed> trial = *placed;
			if (applyEvents(events, next, n, from, &trial) && firstDifference(played, trial, from, to) < 0) {
				*placed = trial;
				// One entry per event, even when several share a boundary, keeps at[e] in step
				// with events[e].
				at->insert(at->end(), n, from);
				next += n;
				explained = true;
			}
		}
		if (!explained) {
			std::ostringstream s;
			s << "frame " << differs << " (" << (double)differs / kOutputRate << " s) is not the sum of the sounds playing";
			s << (next < events.size() ? ", nor is it " + describe(events[next]) + " or what follows" : "");
			s << "; heard so far:";
			for (size_t e = 0; e < next; ++e) {
				s << " " << describe(events[e]) << " at frame " << (*at)[e] << ";";
			}
			return s.str();
		}
	}
	if (next < events.size()) {
		return "never heard: " + describe(events[next]);
	}
	return "";
}

int mixPeak(const std::vector<Placed> &placed, long frames) {
	int peak = 0;
	for (int v : mixPlaced(placed, frames)) {
		peak = std::max(peak, std::abs(v));
	}
	return peak;
}

long fullScaleSamples(const std::vector<int16> &played) {
	long count = 0;
	for (int16 s : played) {
		count += (s == 32767 || s == -32768);
	}
	return count;
}

// Sums over both channels, hence the division by twice the frames. Expected samples past the end
// of the mix count as silence.
static double windowRms(const std::vector<int16> &played, const std::vector<int> &expected, long from, long to,
	bool ofPlayed) {
	double sum = 0;
	for (long i = from * 2; i < to * 2; ++i) {
		const double v = ofPlayed ? played[i] : (i < (long)expected.size() ? expected[i] : 0);
		sum += v * v;
	}
	return to > from ? sqrt(sum / (2 * (to - from))) : 0;
}

std::string saveSoundReport(const std::string &name, const std::vector<int16> &played,
	const std::vector<int> &expected, const std::vector<long> &marks, const std::string &notes) {
	const long frames = (long)played.size() / 2;
	const std::string path = failureDirectory() + "/" + name + ".txt";
	std::ofstream out(path);
	out << notes << "\n\nevents at frames:";
	for (long m : marks) {
		out << " " << m;
	}
	out << "\n\ntime (s)  RMS played  RMS expected  peak played\n";
	// A window is 2205 frames; the last one may be shorter.
	const long window = kOutputRate / 10;
	for (long from = 0; from < frames; from += window) {
		const long to = std::min(frames, from + window);
		int peak = 0;
		for (long i = from * 2; i < to * 2; ++i) {
			peak = std::max(peak, std::abs((int)played[i]));
		}
		char line[96];
		snprintf(line, sizeof(line), "%7.2f  %10.0f  %12.0f  %11d\n", (double)from / kOutputRate,
			windowRms(played, expected, from, to, true), windowRms(played, expected, from, to, false), peak);
		out << line;
	}

	// One column per 10 ms; full scale reaches the top and bottom edges.
	const long column = kOutputRate / 100;
	const int height = 256;
	// Rounds up so a partial column is drawn: 221 frames at 220 per column give 2. The plot is at
	// least one column wide even for an empty recording.
	RgbImage plot((int)std::max(1L, (frames + column - 1) / column), height, 255, 255, 255);
	auto peakOf = [&](long c, bool ofPlayed) {
		int peak = 0;
		for (long i = c * column * 2; i < std::min(frames, (c + 1) * column) * 2; ++i) {
			const int v = ofPlayed ? played[i] : (i < (long)expected.size() ? expected[i] : 0);
			peak = std::max(peak, std::abs(v));
		}
		// A peak of 16384 gives 64 rows. Full scale would give 128, one row below the image, so it
		// is held to 127; the unclipped expected mix can go higher still.
		return std::min(height / 2 - 1, peak * (height / 2) / 32768);
	};
	// Grey is drawn before red, so the played envelope stays visible where the two meet.
	for (int x = 0; x < plot.w; ++x) {
		const int e = peakOf(x, false);
		for (int y = height / 2 - e; y <= height / 2 + e; ++y) {
			plot.setPixel(x, y, 0xC0C0C0);
		}
		const int p = peakOf(x, true);
		plot.setPixel(x, height / 2 - p, 0xE00000);
		plot.setPixel(x, height / 2 + p, 0xE00000);
	}
	for (long m : marks) {
		// Every second row is set, so the line is dotted and the envelopes show through; a mark
		// beyond the last column is skipped.
		for (int y = 0; y < height && m / column < plot.w; y += 2) {
			plot.setPixel((int)(m / column), y, 0x0000E0);
		}
	}
	saveFailureImage(plot, name);
	return path;
}
