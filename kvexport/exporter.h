// The parts of kvexport: the PNG writer, the output files, the tile pixels
// and the contact sheet. None of them prints; each gives a cause, which
// kvexport.cpp turns into the message and the status in one place.
#ifndef KV_EXPORTER_H
#define KV_EXPORTER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

enum Cause {
    CAUSE_NONE = 0,
    CAUSE_CANT_OPEN,    // an output file cannot be created (or named)
    CAUSE_IS_ARCHIVE,   // an output file would be the archive itself
    CAUSE_CANT_WRITE,   // a write or close failed
    CAUSE_CANT_READ,    // a read of the archive failed
};

// ---- png.cpp: 8-bit indexed PNG images, written as they go ----

// Two images can be open at once: a tile's and its tile file's sheet.
enum PngWriterId { PNG_TILE, PNG_SHEET, PNG_WRITERS };

// Signature, IHDR and PLTE (256 entries of 8-bit red, green, blue) to `file`;
// rows then follow one at a time, top to bottom.
int png_begin(PngWriterId id, FILE *file, uint32_t width, uint32_t height,
              const unsigned char rgb[768]);
// One row of `width` palette indexes (filter type 0: as they are).
int png_row(PngWriterId id, const unsigned char *indexes, uint32_t width);
// The last IDAT and IEND. 0 when every write of the image succeeded.
int png_end(PngWriterId id);
// zlib's state given back (end of a run).
void png_release();

// ---- outputs.cpp: files in DIR, written under a temporary name ----

enum { OUTPUT_PATH_SIZE = 4096 };

struct OutputFile {
    FILE *file;
    char path[OUTPUT_PATH_SIZE];  // DIR/name
    char temp[OUTPUT_PATH_SIZE];  // DIR/name.tmp, renamed over `path` when whole
};

// Sets DIR; 1 when the path is too long to hold names beneath it.
int output_directory(const char *dir);
// Creates DIR/name.tmp, never when DIR/name or the temporary name is the
// archive open in `archive`.
Cause output_open(OutputFile *out, const char *name, FILE *archive);
// Closes the file and renames it over DIR/name; `failed` says a write
// already failed. On any failure the temporary file is removed.
Cause output_commit(OutputFile *out, int failed);
// Closes and removes the temporary file (a run that stops half way).
void output_abandon(OutputFile *out);

// ---- tile_pixels.cpp: a tile's pixels from the archive, in bands ----

// Where a tile goes on the sheet: its size there, at most 64 x 64 with the
// tile's shape, and its top-left pixel in the band of its row of cells.
struct SheetCell {
    int x, y;       // the tile's own size
    int w, h;       // its size on the sheet
    int left, top;
};

// Writes the X x Y tile whose column-major pixel bytes begin at
// `pixel_position` in the group stream as PNG rows, through the translation
// table; samples it into `cell` on the way when one is given. Tiles of more
// pixels than the budget are read in bands of rows, one pass over the
// columns per band. Stops at the first failed read or write.
Cause tile_rows(PngWriterId id, int64_t pixel_position, int x, int y, SheetCell *cell);
void set_band_budget(size_t pixels);  // at least one row a band, at most the buffer

// ---- sheet.cpp: 16 x 16 cells of up to 64 x 64 pixels, labelled ----

enum {
    SHEET_COLUMNS = 16,
    CELL_BOX = 64,          // a tile's room in its cell
    CELL_WIDTH = 72,        // the box and a margin of 4 on either side
    CELL_HEIGHT = 80,       // margin, box, margin, the label's 8 rows, margin
    SHEET_WIDTH = SHEET_COLUMNS * CELL_WIDTH,
    SHEET_HEIGHT = SHEET_COLUMNS * CELL_HEIGHT,
};

// A new sheet: `dark` fills it, `bright` draws the labels.
void sheet_start(unsigned char dark, unsigned char bright);
// The cell of slot `slot` for an X x Y tile, shrunk to fit the box.
SheetCell sheet_cell(int slot, int x, int y);
// Draws the rows of the cell's picture that fall in a band of the tile: the
// column-major bytes of `band_rows` rows from row `first_row`, untranslated.
void sheet_sample(const SheetCell *cell, const unsigned char *band, int first_row,
                  int band_rows);
// After the last slot of a row of cells: labels drawn, the row's pixel rows
// written, the band cleared for the next.
int sheet_write_row(int cell_row);

#endif
