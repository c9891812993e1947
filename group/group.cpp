#include "group.h"

#include <cstring>

namespace {

int32_t le32(const unsigned char *b)
{
    uint32_t v = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                 static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    return static_cast<int32_t>(v);
}

// A buffered read that skips the stream lock where the C library has one:
// the directory's two small reads per entry are its whole cost, and no
// other thread ever reads a group stream.
inline size_t read_bytes(void *buffer, size_t count, FILE *stream)
{
#if defined(__GLIBC__)
    return fread_unlocked(buffer, 1, count, stream);
#else
    return fread(buffer, 1, count, stream);
#endif
}

// One directory entry, as two reads (name, then size). Gives the bytes that
// arrived: only an entry of all 16 is visited or compared.
size_t read_entry(FILE *stream, GroupEntry *entry)
{
    unsigned char size_bytes[4];
    size_t got = read_bytes(entry->name, GROUP_NAME_SIZE, stream);
    if (got != GROUP_NAME_SIZE)
        return got;
    size_t got_size = read_bytes(size_bytes, 4, stream);
    if (got_size == 4)
        entry->size = le32(size_bytes);
    return got + got_size;
}

// Why an entry did not arrive: the end of the file, or a failed read.
int entry_missing(FILE *stream)
{
    return ferror(stream) ? GROUP_READ_ERROR : GROUP_OK;
}

// Brings the stream to the first entry. A seek that is not needed is not
// made: it would throw the buffered directory away and read it again. ftell
// fails only on a stream that cannot seek (a pipe), which is read forward
// only: it stands at offset 16 right after the header was read.
int go_to_directory(FILE *stream)
{
    long at = ftell(stream);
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
    unsigned char count_bytes[4] = {0, 0, 0, 0};  // missing bytes read as zero
    memset(header, 0, sizeof *header);
    size_t got = fread(header->signature, 1, GROUP_NAME_SIZE, stream);
    if (got == GROUP_NAME_SIZE)
        (void)fread(count_bytes, 1, 4, stream);
    header->entry_count = le32(count_bytes);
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
    if (go_to_directory(stream) != GROUP_OK)
        return GROUP_READ_ERROR;
    int32_t data_offset = first_data_offset(header);
    for (int32_t i = 0; i < header->entry_count; i++) {
        if (read_entry(stream, &entry) != GROUP_ENTRY_SIZE)
            return entry_missing(stream);
        if (visitor(context, &entry, data_offset))
            return GROUP_OK;
        data_offset = add_wrap32(data_offset, entry.size);
    }
    return GROUP_OK;
}

int32_t find_data_item(FILE *stream, const GroupHeader *header, const char *wanted,
                       int32_t *size, GroupSearch *search)
{
    GroupEntry entry;
    *size = 0;
    search->result = GROUP_OK;
    search->stream_position = GROUP_HEADER_SIZE;
    int32_t data_offset = first_data_offset(header);
    if (go_to_directory(stream) != GROUP_OK) {
        search->result = GROUP_READ_ERROR;
        return 0;
    }
    for (int32_t i = 0; i < header->entry_count; i++) {
        size_t got = read_entry(stream, &entry);
        search->stream_position += static_cast<int64_t>(got);
        if (got != GROUP_ENTRY_SIZE) {
            search->result = entry_missing(stream);
            return 0;
        }
        if (names_match(entry.name, wanted)) {
            *size = entry.size;
            return data_offset;
        }
        data_offset = add_wrap32(data_offset, entry.size);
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

int name_length(const unsigned char *name)
{
    int n = 0;
    while (n < GROUP_NAME_SIZE && name[n] != 0)
        n++;
    return n;
}
