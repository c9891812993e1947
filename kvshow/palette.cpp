// palette.dat: 768 bytes of palette (256 entries of red, green, blue, 6-bit
// levels), a 16-bit table count, then the translation tables of 256 bytes.
// Nothing behind the palette is read unless a table is asked for. The
// darkest and brightest colour are chosen from the palette as loaded.
#include <cstdio>
#include <cstring>

#include "group_stream.h"
#include "scan.h"

unsigned char palette[768];
unsigned char translation[256];

int load_palette(FILE *stream, const GroupHeader *header, int16_t table_number)
{
    int32_t size;  // not used: the reads are not held to the item's size
    GroupSearch search;
    int32_t data_offset = find_data_item(stream, header, "palette.dat", &size, &search);
    if (search.result != GROUP_OK)
        return PALETTE_READ_ERROR;
    if (data_offset == 0) {
        puts("can't find palette");
        return PALETTE_MISSING;
    }
    for (int k = 0; k < 256; k++)
        translation[k] = static_cast<unsigned char>(k);
    // A negative offset lies outside the file, and so does all of the item,
    // even where the tables behind it would come to a position in the file:
    // an all-zero palette and the identity.
    if (data_offset < 0)
        return PALETTE_LOADED;
    stream_attach(stream);
    stream_seek(data_offset);
    stream_read(palette, sizeof palette);
    if (stream_failed())
        return PALETTE_READ_ERROR;
    if (table_number < 0)
        return PALETTE_LOADED;
    unsigned char count_bytes[2];
    stream_read(count_bytes, 2);
    int16_t table_count = static_cast<int16_t>(count_bytes[0] | count_bytes[1] << 8);
    if (stream_failed())
        return PALETTE_READ_ERROR;
    if (table_number >= table_count)
        return PALETTE_LOADED;  // no such table: the identity stays
    stream_skip(static_cast<int32_t>(table_number) * 256);
    unsigned char table[256];
    size_t got = stream_read(table, sizeof table);
    memcpy(translation, table, got);  // entries the archive ends before keep the identity
    return stream_failed() ? PALETTE_READ_ERROR : PALETTE_LOADED;
}

void choose_colours(const unsigned char levels[768], uint16_t *darkest, uint16_t *brightest)
{
    uint16_t least = 0x4000, greatest = 0;
    *darkest = *brightest = 0;
    for (int i = 0; i < 256; i++) {
        const unsigned char *e = &levels[3 * i];
        uint16_t s = static_cast<uint16_t>(77 * e[0] + 151 * e[1] + 28 * e[2]);
        if (s < least) {
            least = s;
            *darkest = static_cast<uint16_t>(i);
        }
        if (s > greatest) {
            greatest = s;
            *brightest = static_cast<uint16_t>(i);
        }
    }
}
