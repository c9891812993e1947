// The viewer's reads of the group file outside the directory walk: palette,
// tile tables, pixel columns, exported tiles. Positions are kept here and the
// stream is moved only when bytes are read, so passed-over slots cost no seek.
// A position outside 0 .. 2^31 - 1 lies outside any group file: its bytes read
// as zeros and the file is not touched, so a failed seek can never make a read
// take bytes from wherever the stream happened to stand. Bytes the file does
// not deliver read as zeros too. A read that fails (not the end of the file)
// is noted: stream_failed tells, and the viewer stops at once.
#ifndef KV_GROUP_STREAM_H
#define KV_GROUP_STREAM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "tiles.h"

void stream_attach(FILE *file);
FILE *stream_file();
// 1 when the stream itself was sought or read since stream_attach; reads that
// bypass it (the tables, where the system can) leave it where it stood.
int stream_moved();
int64_t stream_tell();
void stream_seek(int64_t position);
void stream_skip(int64_t amount);
// Fills all `count` bytes; gives how many of them the file delivered.
size_t stream_read(unsigned char *buffer, size_t count);
// The four tables from the current position; bytes not delivered stay as
// they were in `tables`.
void stream_read_tables(TileTables *tables);
// 1 when a read failed since stream_attach.
int stream_failed();

#endif
