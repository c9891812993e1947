// A tile's pixels from the group stream, turned from the stored columns into
// the image's rows. A tile of up to the budget's pixels is read whole, in
// one read; a larger one in bands of rows, each band read column by column
// in one pass, so memory stays the buffer's size whatever the tile (a
// 32767 x 32767 tile is 1 GiB). The reads follow the viewer's rules: bytes
// the archive does not deliver, or that lie outside any file, read as 0; a
// read that fails ends the tile.
#include "exporter.h"
#include "group_stream.h"
#include "scan.h"

namespace {

enum {
    BAND_CAPACITY = 16 << 20,  // pixels read at a time, at most
    ROW_CAPACITY = 32767,      // the widest tile
};

unsigned char band[BAND_CAPACITY];  // the band's columns, one after the other
unsigned char row[ROW_CAPACITY];
size_t budget = BAND_CAPACITY;

// Rows [first_row, first_row + rows) of every column into `band`, column after column.
void read_band(int64_t pixel_position, int x, int y, int first_row, int rows)
{
    if (rows == y) {  // whole columns lie back to back: one read
        stream_seek(pixel_position);
        stream_read(band, static_cast<size_t>(x) * static_cast<size_t>(y));
        return;
    }
    for (int c = 0; c < x; c++) {
        stream_seek(pixel_position + static_cast<int64_t>(c) * y + first_row);
        stream_read(band + static_cast<size_t>(c) * static_cast<size_t>(rows),
                    static_cast<size_t>(rows));
    }
}

}  // namespace

void set_band_budget(size_t pixels)
{
    budget = pixels < size_t{BAND_CAPACITY} ? pixels : size_t{BAND_CAPACITY};
}

Cause tile_rows(PngWriterId id, int64_t pixel_position, int x, int y, SheetCell *cell)
{
    // at least one row a band: a row (at most 32767) always fits the buffer
    int64_t fit = static_cast<int64_t>(budget) / x;
    int band_rows = fit < 1 ? 1 : fit > y ? y : static_cast<int>(fit);
    for (int first = 0; first < y; first += band_rows) {
        int rows = y - first < band_rows ? y - first : band_rows;
        read_band(pixel_position, x, y, first, rows);
        if (stream_failed())
            return CAUSE_CANT_READ;  // the image would hold bytes that are not in the tile
        for (int r = 0; r < rows; r++) {
            const unsigned char *p = band + r;
            for (int c = 0; c < x; c++, p += rows)
                row[c] = translation[*p];
            if (png_row(id, row, static_cast<uint32_t>(x)) != 0)
                return CAUSE_CANT_WRITE;
        }
        if (cell != nullptr)
            sheet_sample(cell, band, first, rows);
    }
    return CAUSE_NONE;
}
