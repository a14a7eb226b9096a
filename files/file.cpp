/*
 * Carries the byte stream over C stdio. File forwards its calls to a File_impl it owns from
 * construction to destruction, and File_stdio holds the FILE behind it, null while closed. The
 * typed readers and writers go through read and write, so a short transfer in any of them ends up
 * in the one _ioErr flag.
 */
#include <cstdio>
#include "file.h"

struct File_impl {
	bool _ioErr;

	File_impl() : _ioErr(false) {}
	virtual ~File_impl() {}
	virtual bool open(const char *path, const char *mode) = 0;
	virtual void close() = 0;
	virtual uint32 size() = 0;
	virtual uint32 tell() = 0;
	virtual void seek(int off, int whence) = 0;
	virtual uint32 read(void *ptr, uint32 len) = 0;
	virtual void write(const void *ptr, uint32 len) = 0;
};

struct File_stdio : File_impl {
	FILE *_fp;

	File_stdio() : _fp(0) {}
	~File_stdio() override {
		close();
	}
	bool open(const char *path, const char *mode) override {
		_ioErr = false;
		_fp = fopen(path, mode);
		return _fp != 0;
	}
	void close() override {
		if (_fp) {
			fclose(_fp);
			_fp = 0;
		}
	}
	uint32 size() override {
		uint32 sz = 0;
		if (_fp) {
			const long pos = ftell(_fp);
			fseek(_fp, 0, SEEK_END);
			sz = (uint32)ftell(_fp);
			fseek(_fp, pos, SEEK_SET);
		}
		return sz;
	}
	uint32 tell() override {
		return _fp ? (uint32)ftell(_fp) : 0;
	}
	void seek(int off, int whence) override {
		if (_fp) {
			static const int kWhence[] = { SEEK_SET, SEEK_CUR, SEEK_END };
			// The callers' 0, 1 and 2 index the table above; any other value leaves the position
			// alone.
			if (whence >= 0 && whence <= 2) {
				fseek(_fp, off, kWhence[whence]);
			}
		}
	}
	uint32 read(void *ptr, uint32 len) override {
		if (!_fp) {
			return 0;
		}
		const uint32 r = (uint32)fread(ptr, 1, len, _fp);
		if (r != len) {
			_ioErr = true;
		}
		return r;
	}
	void write(const void *ptr, uint32 len) override {
		if (_fp) {
			const uint32 r = (uint32)fwrite(ptr, 1, len, _fp);
			if (r != len) {
				_ioErr = true;
			}
		}
	}
};

File::File() : _impl(new File_stdio) {
}

File::~File() {
	_impl->close();
	delete _impl;
}

bool File::open(const char *path, const char *mode) {
	// File_stdio::open overwrites _fp without looking at it, so the old stream must be closed here
	// or it would leak.
	_impl->close();
	return _impl->open(path, mode);
}

void File::close() {
	_impl->close();
}

bool File::ioErr() const {
	return _impl->_ioErr;
}

uint32 File::size() {
	return _impl->size();
}

uint32 File::tell() {
	return _impl->tell();
}

void File::seek(int off, int whence) {
	_impl->seek(off, whence);
}

uint32 File::read(void *ptr, uint32 len) {
	return _impl->read(ptr, len);
}

uint8 File::readByte() {
	uint8 b = 0;
	read(&b, 1);
	return b;
}

uint16 File::readUint16LE() {
	// Zeroed first because a short read leaves the rest untouched: a lone byte 0x34 at the end of
	// the file gives 0x0034.
	uint8 b[2] = { 0, 0 };
	read(b, 2);
	return READ_LE_UINT16(b);
}

uint32 File::readUint32LE() {
	uint8 b[4] = { 0, 0, 0, 0 };
	read(b, 4);
	return READ_LE_UINT32(b);
}

void File::write(const void *ptr, uint32 len) {
	_impl->write(ptr, len);
}

void File::writeByte(uint8 b) {
	write(&b, 1);
}

void File::writeUint16LE(uint16 n) {
	uint8 b[2];
	WRITE_LE_UINT16(b, n);
	write(b, 2);
}

void File::writeUint32LE(uint32 n) {
	// The low half goes first: 0x12345678 is written as 78 56 34 12.
	writeUint16LE((uint16)(n & 0xFFFF));
	writeUint16LE((uint16)(n >> 16));
}
