/*
 * Writes sounds into the rig's directory and starts them on its mixer, handing back the id that
 * the mixer stored.
 */
#include "mixer_rig.h"
#include "files/file.h"

MixerRig::MixerRig(bool open)
	: mixer(&stub), fileCount(0) {
	if (open) {
		mixer.open();
	}
}

int MixerRig::playWav(const WavSpec &spec) {
	return playWavBytes(wavBytes(spec));
}

int MixerRig::playWavBytes(const std::vector<uint8_t> &bytes) {
	File *f = openFile(dir.write("sound" + std::to_string(fileCount++) + ".wav", bytes));
	// The low four bits of 12345 are 9, no slot of the mixer, so an id left unwritten stands out.
	int id = 12345;
	mixer.playSoundWav(f, &id);
	delete f;
	return id;
}

int MixerRig::playOgg(const std::string &path) {
	int id = 12345;
	mixer.playSoundVorbis(openFile(path), &id);
	return id;
}

WavSpec constantWav(int value, int frames) {
	WavSpec spec;
	spec.samples.assign(frames, value);
	return spec;
}

std::vector<int16> padded(const std::vector<int> &values, int frames) {
	std::vector<int16> v(values.begin(), values.end());
	v.resize(frames * 2, 0);
	return v;
}
