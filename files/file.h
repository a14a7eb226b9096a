// The engine's one byte-stream type. Every multi-byte value is little-endian
// and assembled byte by byte, whatever the host's byte order.
#ifndef QX_FILE_H
#define QX_FILE_H

#include "startup/intern.h"

struct File_impl;

struct File {
	File_impl *_impl;

	File();
	~File();

	// Closes any open stream first and clears the short-transfer flag.
	bool open(const char *path, const char *mode);
	void close();
	// True once a read or write moved fewer bytes than asked since the last open.
	bool ioErr() const;
	// Keeps the current position; 0 when closed.
	uint32 size();
	uint32 tell();
	void seek(int off, int whence);
	// A short count sets ioErr; a closed stream reads 0 bytes without setting it.
	uint32 read(void *ptr, uint32 len);
	uint8 readByte();
	uint16 readUint16LE();
	uint32 readUint32LE();
	void write(const void *ptr, uint32 len);
	void writeByte(uint8 b);
	void writeUint16LE(uint16 n);
	void writeUint32LE(uint32 n);
};

#endif // QX_FILE_H
