#include "group.h"

#include <cstring>

namespace {

int32_t le32(const unsigned char *b)
{
    uint32_t v = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                 static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    return static_cast<int32_t>(v);
}

// The directory comes in blocks of whole entries, one read each: per-entry
// reads cost more than the entries' own work. One buffer serves the walk and
// the search, so a visitor must not start either.
unsigned char block[size_t{GROUP_BLOCK_ENTRIES} * GROUP_ENTRY_SIZE];

// What read_block came to: the whole block arrived, or it came short
// and ends the directory, at the end of the file (GROUP_OK) or by a failed
// read (GROUP_READ_ERROR).
enum { BLOCK_WHOLE = -1 };

// Reads the next block, of at most `entries_left` entries (the count may
// claim far more than the file holds); *got is the bytes that arrived. A
// block that came short has the stream's end and error flags cleared, so
// that the entries that did arrive are handled as they were before the end
// or the failure came: the caller tells which it was after them.
int read_block(FILE *stream, int32_t entries_left, size_t block_entries, size_t *got)
{
    size_t entries = static_cast<size_t>(entries_left) < block_entries
                         ? static_cast<size_t>(entries_left)
                         : block_entries;
    size_t wanted = entries * GROUP_ENTRY_SIZE;
    *got = fread(block, 1, wanted, stream);
    if (*got == wanted)
        return BLOCK_WHOLE;
    int why = ferror(stream) ? GROUP_READ_ERROR : GROUP_OK;
    clearerr(stream);
    return why;
}

void decode_entry(const unsigned char *bytes, GroupEntry *entry)
{
    memcpy(entry->name, bytes, GROUP_NAME_SIZE);
    entry->size = le32(bytes + GROUP_NAME_SIZE);
}

// Brings the stream to the first entry. A seek that is not needed is not
// made: it would throw buffered bytes away and read them again. ftell fails
// only on a stream that cannot seek (a pipe; *seekable 0), which is read
// forward only: it stands at offset 16 right after the header was read.
int go_to_directory(FILE *stream, int *seekable)
{
    long at = ftell(stream);
    *seekable = at >= 0;
    if (at == GROUP_HEADER_SIZE || at < 0)
        return GROUP_OK;
    return fseek(stream, GROUP_HEADER_SIZE, SEEK_SET) == 0 ? GROUP_OK : GROUP_READ_ERROR;
}

int fold(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;  // only A..Z, never bytes from 80h up
}

}  // namespace

int read_group_header(FILE *stream, GroupHeader *header)
{
    // One read of the 16 bytes: bytes arrive in order, so a signature cut
    // short leaves the count zero, and a count cut short keeps its zeros.
    unsigned char head[GROUP_HEADER_SIZE] = {0};
    memset(header, 0, sizeof *header);
    (void)fread(head, 1, GROUP_HEADER_SIZE, stream);
    memcpy(header->signature, head, GROUP_NAME_SIZE);
    header->entry_count = le32(head + GROUP_NAME_SIZE);
    return ferror(stream) ? GROUP_READ_ERROR : GROUP_OK;
}

int32_t first_data_offset(const GroupHeader *header)
{
    // (count + 1) << 4 in 32 bits, as the format defines it
    return static_cast<int32_t>((static_cast<uint32_t>(header->entry_count) + 1u) << 4);
}

int walk_directory(FILE *stream, const GroupHeader *header, EntryVisitor visitor,
                   void *context)
{
    GroupEntry entry;
    int seekable;
    if (go_to_directory(stream, &seekable) != GROUP_OK)
        return GROUP_READ_ERROR;
    int32_t data_offset = first_data_offset(header);
    for (int32_t left = header->entry_count; left > 0;) {
        size_t got;
        int came = read_block(stream, left, GROUP_BLOCK_ENTRIES, &got);
        size_t whole = got / GROUP_ENTRY_SIZE;  // an entry cut short is not visited
        for (size_t k = 0; k < whole; k++) {
            decode_entry(block + k * GROUP_ENTRY_SIZE, &entry);
            if (visitor(context, &entry, data_offset))
                return GROUP_OK;
            data_offset = add_wrap32(data_offset, entry.size);
        }
        if (came != BLOCK_WHOLE)
            return came;
        left -= static_cast<int32_t>(whole);
    }
    return GROUP_OK;
}

int32_t find_data_item(FILE *stream, const GroupHeader *header, const char *wanted,
                       int32_t *size, GroupSearch *search)
{
    *size = 0;
    search->result = GROUP_OK;
    search->stream_position = GROUP_HEADER_SIZE;
    int32_t data_offset = first_data_offset(header);
    int seekable;
    if (go_to_directory(stream, &seekable) != GROUP_OK) {
        search->result = GROUP_READ_ERROR;
        return 0;
    }
    // The stream is to stand just behind the match. Where it can seek it is
    // put back there after the block; where it cannot (a pipe) nothing
    // behind the match may be read, so there entries come one at a time.
    size_t block_entries = seekable ? GROUP_BLOCK_ENTRIES : 1;
    for (int32_t left = header->entry_count; left > 0;) {
        size_t got;
        int came = read_block(stream, left, block_entries, &got);
        search->stream_position += static_cast<int64_t>(got);
        size_t whole = got / GROUP_ENTRY_SIZE;
        for (size_t k = 0; k < whole; k++) {
            const unsigned char *e = block + k * GROUP_ENTRY_SIZE;
            int32_t entry_size = le32(e + GROUP_NAME_SIZE);
            if (names_match(e, wanted)) {
                // back from the block's end, by at most a block: a long in any C library
                long back = static_cast<long>(got - (k + 1) * GROUP_ENTRY_SIZE);
                if (back != 0 && fseek(stream, -back, SEEK_CUR) != 0) {
                    search->result = GROUP_READ_ERROR;
                    return 0;
                }
                search->stream_position -= back;
                *size = entry_size;
                return data_offset;
            }
            data_offset = add_wrap32(data_offset, entry_size);
        }
        if (came != BLOCK_WHOLE) {
            search->result = came;
            return 0;
        }
        left -= static_cast<int32_t>(whole);
    }
    return 0;
}

int names_match(const unsigned char *stored, const char *wanted)
{
    const unsigned char *w = reinterpret_cast<const unsigned char *>(wanted);
    for (int i = 0; i < GROUP_NAME_SIZE; i++) {
        unsigned char a = stored[i];
        unsigned char b = w[i];
        if (a == 0 || b == 0)
            return a == b;
        if (fold(a) != fold(b))
            return 0;
    }
    return 1;  // twelve equal positions: whatever follows in `wanted` is ignored
}
