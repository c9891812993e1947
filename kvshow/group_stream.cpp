#include "group_stream.h"

#include <cstring>

#include "host.h"

namespace {

const int64_t position_limit = INT64_C(0x80000000);  // file positions are signed 32-bit

FILE *group_file;
int64_t position;      // where the next read starts
int64_t file_position; // where the stream stands, -1 when not known
int moved;             // the stream was sought or read since it was attached
int failed;            // a read failed since it was attached
unsigned char table_bytes[TILE_TABLES_SIZE];

// Brings the stream to `position` if it is not there. 0 when it is. Every
// caller reads next, and even a failed seek may move a stream.
int place_stream()
{
    moved = 1;
    if (file_position == position)
        return 0;
    if (fseek(group_file, static_cast<long>(position), SEEK_SET) != 0) {
        file_position = -1;
        return 1;
    }
    file_position = position;
    return 0;
}

// How many of `count` bytes from the current position lie at valid positions.
size_t reachable(size_t count)
{
    if (position < 0 || position >= position_limit)
        return 0;
    int64_t room = position_limit - position;
    return static_cast<int64_t>(count) < room ? count : static_cast<size_t>(room);
}

}  // namespace

void stream_attach(FILE *file)
{
    group_file = file;
    position = 0;
    file_position = -1;
    moved = 0;
    failed = 0;
}

int stream_failed()
{
    return failed;
}

FILE *stream_file()
{
    return group_file;
}

int stream_moved()
{
    return moved;
}

int64_t stream_tell()
{
    return position;
}

void stream_seek(int64_t to)
{
    position = to;
}

void stream_skip(int64_t amount)
{
    position += amount;
}

size_t stream_read(unsigned char *buffer, size_t count)
{
    size_t wanted = reachable(count), got = 0;
    if (wanted > 0 && place_stream() == 0) {
        got = fread(buffer, 1, wanted, group_file);
        file_position = got == wanted ? file_position + static_cast<int64_t>(got) : -1;
        if (got < wanted && ferror(group_file))
            failed = 1;
    }
    memset(buffer + got, 0, count - got);
    position += static_cast<int64_t>(count);
    return got;
}

void stream_read_tables(TileTables *tables)
{
    if (reachable(TILE_TABLES_SIZE) == TILE_TABLES_SIZE) {
        long got = read_at(group_file, table_bytes, TILE_TABLES_SIZE, position);
        if (got >= 0) {
            decode_tile_tables(table_bytes, static_cast<size_t>(got), tables);
        } else if (got == READ_AT_FAILED) {
            failed = 1;
        } else if (place_stream() == 0) {
            if (read_tile_tables(group_file, tables) != TILE_OK)
                failed = 1;
            file_position = -1;  // a short read leaves it at the end of the file
        }
    }
    position += TILE_TABLES_SIZE;
}
