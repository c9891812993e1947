// Group file module: the game's archive format and the walk over its directory.
//
// Layout (all numbers little-endian):
//   0   12 bytes  signature     any bytes; shown, never compared
//   12  4 bytes   entry_count   signed 32-bit; 0 or less is an empty directory
//   16  16 bytes per entry      GroupEntry: 12-byte name, 32-bit size
//   (entry_count + 1) * 16      the items' bytes, back to back in directory order
//
// A name is its bytes up to the first zero byte, or all 12 when none is zero.
// The data offset of item k is (entry_count + 1) * 16 plus the sizes of
// entries 0..k-1, in 32-bit two's-complement arithmetic; since the data area
// starts at 16 or later, a data offset of 0 means "not found".
//
// The module only reads, never prints, and keeps no state: the stream and the
// header belong to the caller. The directory is never held in memory: each
// walk or search reads it afresh from offset 16, in blocks of up to
// GROUP_BLOCK_ENTRIES entries (one read each) into one static buffer, never
// past the count.
// The first entry of which not all 16 bytes arrive ends a walk or a search:
// a count may claim 2^31 - 1 entries on a file of a few bytes. The end of the
// file is no error; a read that fails (the stream's error, not its end) is
// reported to the caller, who decides what to say, after the entries that
// arrived before it were visited or searched.
#ifndef KV_GROUP_H
#define KV_GROUP_H

#include <cstdint>
#include <cstdio>

enum { GROUP_NAME_SIZE = 12, GROUP_HEADER_SIZE = 16, GROUP_ENTRY_SIZE = 16 };

// Entries the walk and the search read at a time: 64 KiB.
enum { GROUP_BLOCK_ENTRIES = 4096 };

// What a read of the header or the directory came to. The end of the file is
// GROUP_OK: what arrived is used as far as it goes.
enum { GROUP_OK = 0, GROUP_READ_ERROR = 1 };

struct GroupHeader {
    unsigned char signature[GROUP_NAME_SIZE];  // not terminated
    int32_t entry_count;
};

struct GroupEntry {
    unsigned char name[GROUP_NAME_SIZE];  // not terminated
    int32_t size;
};

// What a search came to besides its answer: whether a read failed, and where
// the search left the stream, counted from the file's start, so that a caller
// on a stream that cannot seek can read on from there to the item.
struct GroupSearch {
    int result;  // GROUP_OK or GROUP_READ_ERROR
    int64_t stream_position;
};

// Visitor of walk_directory: 0 to go on, non-zero to stop the walk. While it
// runs the stream stands behind the block its entry came in, not behind the
// entry: a visitor that moves the stream must put it back where it found it
// (as ftell told). It must not walk or search itself: they share one buffer.
typedef int (*EntryVisitor)(void *context, const GroupEntry *entry, int32_t data_offset);

// Reads the 16-byte head from the stream's position (its start). Bytes the
// file does not supply stay zero, so an empty file gives an all-zero header.
// GROUP_READ_ERROR when a read failed.
int read_group_header(FILE *stream, GroupHeader *header);

// Both start at the first entry, offset 16: they seek there unless the
// stream already stands there. A stream that cannot tell its position (a
// pipe) cannot seek either and is read on from where it stands, which is
// offset 16 right after read_group_header.

// Calls the visitor for each entry in directory order until it asks to stop,
// the count is reached or the file ends inside an entry. GROUP_READ_ERROR
// when a read of the directory failed: the entry it cut is not visited.
int walk_directory(FILE *stream, const GroupHeader *header, EntryVisitor visitor,
                   void *context);

// Data offset of the first entry whose name matches `wanted`, its size in
// *size; 0 and *size 0 when none does, or when a read failed on the way
// (search->result tells). The stream is left just behind the entry (sought
// back there after the block it came in), or behind the last entry read.
// A stream that cannot seek is read one entry at a time, so that it too
// stands just behind the entry.
int32_t find_data_item(FILE *stream, const GroupHeader *header, const char *wanted,
                       int32_t *size, GroupSearch *search);

// 1 when the stored name and the wanted one agree over at most 12 positions,
// with only A..Z folded to lower case; 0 otherwise.
int names_match(const unsigned char *stored, const char *wanted);

// Length of a stored name or signature: bytes up to the first zero, at most
// 12. Inline: the lister takes it for every entry.
inline int name_length(const unsigned char *name)
{
    int n = 0;
    while (n < GROUP_NAME_SIZE && name[n] != 0)
        n++;
    return n;
}

// (entry_count + 1) * 16 with 32-bit wrap-around: the first item's data offset.
int32_t first_data_offset(const GroupHeader *header);

// a + b with 32-bit two's-complement wrap-around, as the format's offsets add.
inline int32_t add_wrap32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

#endif
