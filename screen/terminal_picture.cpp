// The terminal picture: an encoder that turns the frame buffer into escape
// sequences, sending only what changed since its last frame.
//
// Each cell shows two pixels, one above the other, as ' ' (both the
// background colour), U+2580 (top foreground, bottom background), U+2584
// (the reverse) or U+2588 (both the foreground colour), in 24-bit colour
// (SGR 38;2 and 48;2). The encoder remembers per cell the two colours sent,
// the colours in force and where the cursor stands, and picks each glyph so
// that as few colour codes as possible go out.
#include "terminal_picture.h"

#include "backend.h"

namespace {

enum {
    MAX_CELLS = RENDER_MAX_COLS * RENDER_MAX_ROWS,
    // The most one cell can need: a cursor move "ESC[100;320H" (10), both
    // colours in one "ESC[38;2;255;255;255;48;2;255;255;255m" (36), a glyph (3).
    CELL_BYTES_MAX = 10 + 36 + 3,
    HEAD_BYTES_MAX = 16,  // "ESC[0m ESC[2J"
    OUTPUT_SIZE = HEAD_BYTES_MAX + MAX_CELLS * CELL_BYTES_MAX,
};

// Not a 24-bit colour, so it never matches one: a cell or a colour not known.
const uint32_t UNKNOWN = 0xFFFFFFFFu;

char output[OUTPUT_SIZE];
int output_length;

int known = 0;                  // 0: what the terminal shows is not known
int known_cols, known_rows;     // the terminal size the layout is for
int cell_cols, cell_rows;       // the picture's area in cells, at the top left
short source_x[RENDER_MAX_COLS];      // picture column of each cell column
short source_y[2 * RENDER_MAX_ROWS];  // picture row of each half row, -1 below the picture
uint32_t shown_top[MAX_CELLS], shown_bottom[MAX_CELLS];
uint32_t fg, bg;                // colours in force
int cursor_x, cursor_y;         // where the cursor stands, -1 when not known

void emit(const char *text, int length)
{
    // The output is sized for the worst frame; the check only keeps a
    // mistake in that sum from writing past it.
    for (int i = 0; i < length && output_length < OUTPUT_SIZE; i++)
        output[output_length++] = text[i];
}

void emit_number(unsigned value)
{
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && n < 10);
    while (n > 0)
        emit(&digits[--n], 1);
}

void emit_rgb(const char *prefix, uint32_t colour)
{
    emit(prefix, 5);
    emit_number(colour >> 16);
    emit(";", 1);
    emit_number((colour >> 8) & 255);
    emit(";", 1);
    emit_number(colour & 255);
}

// Sends the colours wanted that are not in force; UNKNOWN: either will do.
void emit_colours(uint32_t want_fg, uint32_t want_bg)
{
    bool send_fg = want_fg != UNKNOWN && want_fg != fg;
    bool send_bg = want_bg != UNKNOWN && want_bg != bg;
    if (!send_fg && !send_bg)
        return;
    emit("\x1b[", 2);
    if (send_fg)
        emit_rgb("38;2;", want_fg);
    if (send_fg && send_bg)
        emit(";", 1);
    if (send_bg)
        emit_rgb("48;2;", want_bg);
    emit("m", 1);
    if (send_fg)
        fg = want_fg;
    if (send_bg)
        bg = want_bg;
}

// Picture pixels per cell: 1:1 when the whole picture fits, else the largest
// picture of the same shape, sampled at each shown pixel's centre.
void lay_out(int cols, int rows)
{
    int w = 0, h = 0;
    if (cols >= RENDER_MAX_COLS && rows >= RENDER_MAX_ROWS) {
        w = SCREEN_WIDTH;
        h = SCREEN_HEIGHT;
    } else if (cols > 0 && rows > 0) {
        // a side beyond the 1:1 size never binds, and keeping to it keeps rows * 2 small
        FitRect r = fit_picture(cols < RENDER_MAX_COLS ? cols : RENDER_MAX_COLS,
                                2 * (rows < RENDER_MAX_ROWS ? rows : RENDER_MAX_ROWS),
                                SCREEN_WIDTH, SCREEN_HEIGHT);
        w = r.w > 0 ? r.w : 0;
        h = r.h > 0 ? r.h : 0;
    }
    if (w == 0 || h == 0)
        w = h = 0;
    cell_cols = w;
    cell_rows = (h + 1) / 2;
    for (int x = 0; x < w; x++)
        source_x[x] = static_cast<short>((2 * x + 1) * SCREEN_WIDTH / (2 * w));
    for (int y = 0; y < 2 * cell_rows; y++)
        source_y[y] = static_cast<short>(y < h ? (2 * y + 1) * SCREEN_HEIGHT / (2 * h) : -1);
}

// Clears the terminal and forgets everything it was thought to show.
void start_over(int cols, int rows)
{
    emit("\x1b[0m\x1b[2J", 8);  // default colours first, so the clear leaves no colour behind
    fg = bg = UNKNOWN;
    cursor_x = cursor_y = -1;
    for (int i = 0; i < MAX_CELLS; i++)
        shown_top[i] = shown_bottom[i] = UNKNOWN;
    known_cols = cols;
    known_rows = rows;
    lay_out(cols, rows);
    known = 1;
}

// Writes cell (x, y) unless it already shows these two colours.
void draw_cell(int x, int y, uint32_t top, uint32_t bottom)
{
    int i = y * cell_cols + x;
    if (shown_top[i] == top && shown_bottom[i] == bottom)
        return;
    if (cursor_x != x || cursor_y != y) {
        emit("\x1b[", 2);
        emit_number(static_cast<unsigned>(y + 1));
        emit(";", 1);
        emit_number(static_cast<unsigned>(x + 1));
        emit("H", 1);
    }
    if (top == bottom) {
        // a blank needs the background, a full block the foreground: use the one in force
        if (fg == top && bg != top) {
            emit_colours(top, UNKNOWN);
            emit("\xe2\x96\x88", 3);
        } else {
            emit_colours(UNKNOWN, top);
            emit(" ", 1);
        }
    } else if ((fg != top) + (bg != bottom) <= (fg != bottom) + (bg != top)) {
        emit_colours(top, bottom);
        emit("\xe2\x96\x80", 3);
    } else {
        emit_colours(bottom, top);
        emit("\xe2\x96\x84", 3);
    }
    shown_top[i] = top;
    shown_bottom[i] = bottom;
    // past the last column the cursor really waits to wrap, but no cell is
    // there, so the next cell is always reached by a move
    cursor_x = x + 1;
    cursor_y = y;
}

}  // namespace

void render_invalidate()
{
    known = 0;
}

int render_frame(const unsigned char *frame, const unsigned char rgb[768], int cols, int rows,
                 const char **bytes)
{
    output_length = 0;
    if (!known || cols != known_cols || rows != known_rows)
        start_over(cols, rows);
    uint32_t colour[256];
    for (int i = 0; i < 256; i++)
        colour[i] = static_cast<uint32_t>(rgb[3 * i]) << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
    for (int y = 0; y < cell_rows; y++) {
        const unsigned char *upper = frame + source_y[2 * y] * SCREEN_WIDTH;
        int lower_row = source_y[2 * y + 1];
        for (int x = 0; x < cell_cols; x++) {
            uint32_t top = colour[upper[source_x[x]]];
            // an odd picture height leaves the last cells' lower half black
            uint32_t bottom =
                lower_row < 0 ? 0 : colour[frame[lower_row * SCREEN_WIDTH + source_x[x]]];
            draw_cell(x, y, top, bottom);
        }
    }
    *bytes = output;
    return output_length;
}

