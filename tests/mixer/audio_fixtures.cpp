/*
 * Builds sound files for the mixer tests and measures what comes back. A WavSpec becomes bytes in
 * wavBytes, TempDir::write puts them on disk, and encodeOgg hands such a file to an external
 * encoder. TempDir removes its directory when it goes out of scope, so paths returned by write and
 * encodeOgg are good for as long as that object lives. rms and zeroCrossings reduce samples to
 * loudness and pitch, which survive lossy coding better than exact values.
 */
#include "audio_fixtures.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include "audio/vorbis.h"
#include "files/file.h"

TempDir::TempDir() {
	// mkdtemp overwrites the X's in place, so the template has to be a writable array and not a
	// string literal.
	char tmpl[] = "/tmp/qx_mixer_XXXXXX";
	path = mkdtemp(tmpl);
}

TempDir::~TempDir() {
	const std::string cmd = "rm -rf '" + path + "'";
	if (system(cmd.c_str()) != 0) {
		ADD_FAILURE() << "cannot remove " << path;
	}
}

std::string TempDir::write(const std::string &name, const std::vector<uint8_t> &bytes) const {
	const std::string file = path + "/" + name;
	// The stream is a temporary, closed at the end of this statement, so the bytes can be read
	// back once the path is returned.
	std::ofstream(file, std::ios::binary).write((const char *)bytes.data(), bytes.size());
	return file;
}

static void put16(std::vector<uint8_t> &v, uint32_t x) {
	v.push_back(x & 255);
	v.push_back((x >> 8) & 255);
}

static void put32(std::vector<uint8_t> &v, uint32_t x) {
	put16(v, x & 0xFFFF);
	put16(v, x >> 16);
}

static void putTag(std::vector<uint8_t> &v, const char *tag) {
	v.insert(v.end(), tag, tag + strlen(tag));
}

std::vector<uint8_t> wavBytes(const WavSpec &spec) {
	std::vector<uint8_t> data;
	for (int s : spec.samples) {
		if (spec.bits == 8) {
			// The cast keeps the low byte; in any other depth, even an unsupported one such as 24,
			// samples are stored as 16-bit words.
			data.push_back((uint8_t)s);
		} else {
			put16(data, (uint16_t)s);
		}
	}
	const int bytesPerSample = spec.bits / 8;
	std::vector<uint8_t> v;
	putTag(v, "RIFF");
	// The size counts what follows this field: three 16-bit samples give 36 + 6 = 42. It follows
	// the real data even when statedLength differs.
	put32(v, 36 + data.size());
	// Eight characters cover the form type and the first chunk's name; a replacement of equal
	// length keeps the data tag at byte 36.
	putTag(v, spec.fmtTag);
	put32(v, 16);
	put16(v, spec.formatTag);
	put16(v, spec.channels);
	put32(v, spec.rate);
	put32(v, spec.rate * spec.channels * bytesPerSample);
	put16(v, spec.channels * bytesPerSample);
	put16(v, spec.bits);
	putTag(v, spec.dataTag);
	put32(v, spec.statedLength < 0 ? data.size() : (uint32_t)spec.statedLength);
	v.insert(v.end(), data.begin(), data.end());
	return v;
}

WavSpec scatteredWav(int rate, int bits, int channels, int length) {
	WavSpec spec;
	spec.rate = rate;
	spec.bits = bits;
	spec.channels = channels;
	for (int i = 0; i < length; ++i) {
		// Both multipliers are odd, so values repeat only after 256 or 65536 samples. In 8 bits
		// they start 11, 48, 85; in 16 bits -32768, -24849.
		spec.samples.push_back(bits == 8 ? (i * 37 + 11) % 256 : ((i * 7919) % 65536) - 32768);
	}
	return spec;
}

std::vector<int> sineTone(int frames, int channels, int rate, double frequency, int amplitude) {
	std::vector<int> samples;
	for (int i = 0; i < frames; ++i) {
		const int s = (int)lround(amplitude * sin(2 * M_PI * frequency * i / rate));
		for (int c = 0; c < channels; ++c) {
			samples.push_back(s);
		}
	}
	return samples;
}

std::string encodeOgg(const TempDir &dir, const std::string &name, int rate, int channels, const std::vector<int> &samples) {
	WavSpec spec;
	spec.rate = rate;
	spec.channels = channels;
	spec.samples = samples;
	const std::string wav = dir.write(name + ".wav", wavBytes(spec));
	const std::string ogg = dir.path + "/" + name;
	const std::string cmd = "oggenc -Q -o '" + ogg + "' '" + wav + "'";
	EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
	return ogg;
}

std::vector<int16_t> decodeOgg(const std::string &path) {
	std::vector<int16_t> samples;
	OggVorbis_File vf;
	FILE *f = fopen(path.c_str(), "rb");
	// The decoder closes the file with the stream, or leaves it open when it refuses it.
	if (!f || ov_open(f, &vf, nullptr, 0) != 0) {
		ADD_FAILURE() << "cannot decode " << path;
		if (f) {
			fclose(f);
		}
		return samples;
	}
	int16_t buf[2048];
	int bitstream;
	long n;
	while ((n = vorbisRead(&vf, (char *)buf, sizeof(buf), &bitstream)) > 0) {
		// n counts bytes and the vector holds 16-bit values, hence the halving.
		samples.insert(samples.end(), buf, buf + n / 2);
	}
	ov_clear(&vf);
	return samples;
}

File *openFile(const std::string &path) {
	File *f = new File;
	EXPECT_TRUE(f->open(path.c_str(), "rb")) << path;
	return f;
}

int openDescriptorCount() {
	int count = 0;
	DIR *d = opendir("/proc/self/fd");
	// The count includes the "." and ".." entries and the descriptor opendir itself holds, so
	// compare two counts rather than reading one as a total.
	while (readdir(d)) {
		++count;
	}
	closedir(d);
	return count;
}

double rms(const int16_t *samples, int count, int stride) {
	double sum = 0;
	int n = 0;
	// A stride of 2 on stereo data measures the channel samples points at; n counts the values
	// visited, not count.
	for (int i = 0; i < count; i += stride, ++n) {
		sum += (double)samples[i] * samples[i];
	}
	return n ? sqrt(sum / n) : 0;
}

int zeroCrossings(const int16_t *samples, int count, int stride) {
	int crossings = 0;
	for (int i = stride; i < count; i += stride) {
		// Zero counts as positive: -1, 0, 1 is one crossing, and 1, 0, 1 is none.
		if ((samples[i - stride] < 0) != (samples[i] < 0)) {
			++crossings;
		}
	}
	return crossings;
}
