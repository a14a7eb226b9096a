// Sound fixtures made at test time: WAV bytes written here, Ogg Vorbis files
// encoded by oggenc from synthesized tones, decoded back with libvorbisfile.
#ifndef QX_TESTS_AUDIO_FIXTURES_H
#define QX_TESTS_AUDIO_FIXTURES_H

#include <cstdint>
#include <string>
#include <vector>

struct File;

struct TempDir {
	std::string path;

	TempDir();
	~TempDir();
	std::string write(const std::string &name, const std::vector<uint8_t> &bytes) const;
};

struct WavSpec {
	int formatTag = 1;
	int channels = 1;
	int rate = 22050;
	int bits = 16;
	// Interleaved; unsigned bytes for 8 bits, signed values for 16 bits.
	std::vector<int> samples;
	const char *fmtTag = "WAVEfmt ";
	const char *dataTag = "data";
	// The data length written in the header; -1 for the real one.
	long statedLength = -1;
};

std::vector<uint8_t> wavBytes(const WavSpec &spec);

// length samples of that format whose values run across the whole range
// in no simple order.
WavSpec scatteredWav(int rate, int bits, int channels, int length);

// A sine tone, interleaved, the same on every channel.
std::vector<int> sineTone(int frames, int channels, int rate, double frequency, int amplitude);

// Encodes the 16-bit samples with oggenc into dir; returns the file's path.
std::string encodeOgg(const TempDir &dir, const std::string &name, int rate, int channels, const std::vector<int> &samples);
// Every interleaved sample of the file, as libvorbisfile decodes it.
std::vector<int16_t> decodeOgg(const std::string &path);

// A File open for reading on path; the caller owns it.
File *openFile(const std::string &path);
int openDescriptorCount();

double rms(const int16_t *samples, int count, int stride);
int zeroCrossings(const int16_t *samples, int count, int stride);

#endif // QX_TESTS_AUDIO_FIXTURES_H
