// The contact sheet of a tile file: its 256 slots in 16 rows of 16 cells,
// each tile shrunk by nearest neighbour to fit 64 x 64 with its shape kept
// and centred in its box as the viewer centres a tile on the screen, the
// slot number under it in the 8 x 8 font. The sheet is drawn one row of
// cells at a time: the slots come in order, so a row is whole after its
// 16th slot and is written then.
#include <cstring>

#include "adapter.h"
#include "exporter.h"
#include "scan.h"

namespace {

enum {
    BOX_LEFT = (CELL_WIDTH - CELL_BOX) / 2,
    BOX_TOP = 4,
    LABEL_TOP = BOX_TOP + CELL_BOX + 2,
};

unsigned char cells[CELL_HEIGHT][SHEET_WIDTH];  // one row of cells
unsigned char dark_index, bright_index;

// The slot number, centred under the box; only the glyphs' set bits are drawn.
void draw_label(int column, int slot)
{
    char text[4];
    int length = snprintf(text, sizeof text, "%d", slot);
    int x = column * CELL_WIDTH + (CELL_WIDTH - 8 * length) / 2;
    for (int i = 0; i < length; i++, x += 8) {
        const unsigned char *glyph = font_8x8 + 8 * static_cast<unsigned char>(text[i]);
        for (int r = 0; r < 8; r++)
            for (int b = 0; b < 8; b++)
                if (glyph[r] & (0x80 >> b))
                    cells[LABEL_TOP + r][x + b] = bright_index;
    }
}

}  // namespace

void sheet_start(unsigned char dark, unsigned char bright)
{
    dark_index = dark;
    bright_index = bright;
    memset(cells, dark_index, sizeof cells);
}

SheetCell sheet_cell(int slot, int x, int y)
{
    SheetCell cell = {x, y, x, y, 0, 0};
    int longer = x > y ? x : y;
    if (longer > CELL_BOX) {  // the longer side becomes 64, the other in proportion
        cell.w = static_cast<int>(static_cast<int64_t>(x) * CELL_BOX / longer);
        cell.h = static_cast<int>(static_cast<int64_t>(y) * CELL_BOX / longer);
        cell.w = cell.w < 1 ? 1 : cell.w;
        cell.h = cell.h < 1 ? 1 : cell.h;
    }
    cell.left = (slot % SHEET_COLUMNS) * CELL_WIDTH + BOX_LEFT + ((CELL_BOX - cell.w) >> 1);
    cell.top = BOX_TOP + ((CELL_BOX - cell.h) >> 1);
    return cell;
}

void sheet_sample(const SheetCell *cell, const unsigned char *band, int first_row, int band_rows)
{
    for (int dy = 0; dy < cell->h; dy++) {
        int64_t sy = static_cast<int64_t>(dy) * cell->y / cell->h;  // nearest neighbour, rounded down
        if (sy < first_row || sy >= first_row + band_rows)
            continue;
        unsigned char *out = &cells[cell->top + dy][cell->left];
        for (int dx = 0; dx < cell->w; dx++) {
            int64_t sx = static_cast<int64_t>(dx) * cell->x / cell->w;
            out[dx] = translation[band[sx * band_rows + (sy - first_row)]];
        }
    }
}

int sheet_write_row(int cell_row)
{
    for (int column = 0; column < SHEET_COLUMNS; column++)
        draw_label(column, cell_row * SHEET_COLUMNS + column);
    for (int r = 0; r < CELL_HEIGHT; r++)
        if (png_row(PNG_SHEET, cells[r], SHEET_WIDTH) != 0)
            return 1;
    memset(cells, dark_index, sizeof cells);
    return 0;
}
