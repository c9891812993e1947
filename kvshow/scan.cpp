// The parts of the archive scan that do not touch the screen.
#include "scan.h"

#include <cstring>

#include "group_stream.h"

int is_tile_file(const GroupEntry *entry)
{
    int n = name_length(entry->name);
    if (n < 5)
        return 0;
    const unsigned char *t = entry->name + n - 4;
    return t[0] == '.' && (t[1] == 'A' || t[1] == 'a') && (t[2] == 'R' || t[2] == 'r') &&
           (t[3] == 'T' || t[3] == 't');
}

int16_t parse_number(const char *text)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    while (*p == ' ' || *p == '\t')
        p++;
    int negative = *p == '-';
    if (*p == '-' || *p == '+')
        p++;
    uint32_t value = 0;  // 32 bits with wrap-around; the field keeps the low 16
    for (; *p >= '0' && *p <= '9'; p++)
        value = value * 10u + static_cast<uint32_t>(*p - '0');
    if (negative)
        value = 0u - value;
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

long begin_tile_file(FILE *stream, int32_t data_offset, TileTables *tables)
{
    long walk_position = ftell(stream);
    memset(tables, 0, sizeof *tables);  // a cut-short file leaves empty slots
    stream_attach(stream);
    // A negative offset lies outside the file, whatever position its tables
    // would come to: every slot stays empty.
    if (data_offset >= 0) {
        stream_seek(static_cast<int64_t>(data_offset) + TILE_HEADER_SIZE);
        stream_read_tables(tables);
    }
    return walk_position;
}

void end_tile_file(FILE *stream, long walk_position)
{
    // The walk reads on from here. A tile file that read no pixels left the
    // stream alone, and a seek would throw away the walk's buffered directory.
    if (stream_moved())
        fseek(stream, walk_position, SEEK_SET);
}
