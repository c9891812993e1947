// What kvshow and kvexport share, none of it touching a screen: which
// directory entries are tile files, the number rule of the switches, the
// palette and translation table of palette.dat with the darkest and brightest
// colour, and a tile file's tables read as the viewer reads them. Both
// programs call these, so they show the same tiles in the same colours.
#ifndef KV_SCAN_H
#define KV_SCAN_H

#include <cstdint>
#include <cstdio>

#include "group.h"
#include "tiles.h"

extern unsigned char palette[768];      // 6-bit levels, as read
extern unsigned char translation[256];  // tile colour -> palette index drawn

// 1 when the entry's name (up to its first zero byte, at most 12 bytes) is
// at least 5 long and ends in '.', 'A', 'R', 'T', each letter in either case.
int is_tile_file(const GroupEntry *entry);

// Blanks and tabs, an optional sign, decimal digits: built in 32 bits with
// wrap-around, the low 16 bits kept. No digits give 0.
int16_t parse_number(const char *text);

// palette.dat: the palette, and translation table `table_number` when that
// is not negative and below the item's table count (else the identity).
// PALETTE_MISSING after printing "can't find palette" when there is no such
// item; PALETTE_READ_ERROR when a read of the archive failed.
enum { PALETTE_LOADED = 0, PALETTE_MISSING = 1, PALETTE_READ_ERROR = 2 };
int load_palette(FILE *stream, const GroupHeader *header, int16_t table_number);

// The first index of the least and of the greatest weighted sum
// 77 R + 151 G + 28 B (strict unsigned comparisons, from a least bound of 4000h).
void choose_colours(const unsigned char levels[768], uint16_t *darkest, uint16_t *brightest);

// Reads the tables of the tile file at `data_offset` (cleared first, so a
// file cut short leaves empty slots; a negative offset lies outside the file
// and leaves every slot empty) and leaves the group stream at its first
// tile's pixels; stream_failed() then tells whether a read failed. Gives the
// walk's position, for end_tile_file.
long begin_tile_file(FILE *stream, int32_t data_offset, TileTables *tables);
// Puts the walk's stream back where begin_tile_file found it.
void end_tile_file(FILE *stream, long walk_position);

#endif
