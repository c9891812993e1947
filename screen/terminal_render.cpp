// The terminal picture and keys without the terminal: an encoder that turns
// the frame buffer into escape sequences, sending only what changed since its
// last frame, and a decoder of the bytes a terminal sends for keys.
//
// Picture: each cell shows two pixels, one above the other, as ' ' (both the
// background colour), U+2580 (top foreground, bottom background), U+2584
// (the reverse) or U+2588 (both the foreground colour), in 24-bit colour
// (SGR 38;2 and 48;2). The encoder remembers per cell the two colours sent,
// the colours in force and where the cursor stands, and picks each glyph so
// that as few colour codes as possible go out.
#include "terminal_render.h"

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

// ---- keys ----

namespace {

// Alt+key as the BIOS gives it: the key's scan code, no character.
uint16_t alt_code(unsigned char c)
{
    uint16_t code = key_code_for_char(c) & 0xFF00;
    return code != 0 ? code : static_cast<uint16_t>(KEY_OTHER);
}

uint16_t tilde_key(int n)
{
    switch (n) {
    case 1: case 7: return KEY_HOME;
    case 2: return KEY_INSERT;
    case 3: return KEY_DELETE;
    case 4: case 8: return KEY_END;
    case 5: return KEY_PAGE_UP;
    case 6: return KEY_PAGE_DOWN;
    case 23: return KEY_F11;
    case 24: return KEY_F12;
    }
    if (n >= 11 && n <= 15)
        return static_cast<uint16_t>(KEY_F1 + (n - 11) * 0x100);
    if (n >= 17 && n <= 21)
        return static_cast<uint16_t>(KEY_F1 + (n - 12) * 0x100);  // F6 is 17: 16 is skipped
    return KEY_OTHER;
}

// The final byte of a CSI or SS3 sequence without a number in front.
uint16_t letter_key(unsigned char c)
{
    switch (c) {
    case 'A': return KEY_UP;
    case 'B': return KEY_DOWN;
    case 'C': return KEY_RIGHT;
    case 'D': return KEY_LEFT;
    case 'H': return KEY_HOME;
    case 'F': return KEY_END;
    case 'P': case 'Q': case 'R': case 'S':
        return static_cast<uint16_t>(KEY_F1 + (c - 'P') * 0x100);
    case 'Z': return 0x0F00;  // Shift+Tab
    }
    return KEY_OTHER;
}

// The key of CSI `params` `final`: "21" '~' is F10, "" 'A' is Up. A key with
// a modifier (a second number other than 1) or anything unusual is KEY_OTHER.
uint16_t csi_key(const unsigned char *params, int length, unsigned char final)
{
    int number[2] = {0, 1};
    int numbers = 0;
    for (int i = 0; i < length; i++) {
        if (params[i] == ';' && numbers < 1) {
            numbers = 1;
            number[1] = 0;
        } else if (params[i] >= '0' && params[i] <= '9') {
            if (number[numbers] < 1000)  // larger is no key anyway, and must not overflow
                number[numbers] = number[numbers] * 10 + (params[i] - '0');
        } else {
            return KEY_OTHER;  // a private marker, a third number, an intermediate byte
        }
    }
    if (number[1] != 1)
        return KEY_OTHER;
    if (final == '~')
        return tilde_key(number[0]);
    return number[0] <= 1 ? letter_key(final) : static_cast<uint16_t>(KEY_OTHER);
}

// Where the parameter bytes of a sequence starting at bytes[2] end: the
// index of its final byte, or of the byte that cut it short.
int scan_parameters(const unsigned char *bytes, int count)
{
    int i = 2;
    while (i < count && i < KEY_SEQUENCE_MAX && bytes[i] >= 0x20 && bytes[i] <= 0x3F)
        i++;
    return i;
}

// The parameters of ESC `introducer` ...: -1 with `*at` on the final byte
// when the sequence is whole, else what decode_key gives for it (0: more
// bytes may come). Alone, the introducer was typed with Alt.
int open_sequence(const unsigned char *bytes, int count, int final, unsigned char introducer,
                  uint16_t *key, int *at)
{
    int i = scan_parameters(bytes, count);
    *at = i;
    uint16_t cut_short = i == 2 ? alt_code(introducer) : static_cast<uint16_t>(KEY_OTHER);
    if (i == count && i < KEY_SEQUENCE_MAX) {
        if (!final)
            return 0;
        *key = cut_short;
        return count;
    }
    if (i >= KEY_SEQUENCE_MAX || bytes[i] < 0x40 || bytes[i] > 0x7E) {
        // overlong, or broken off by a byte no sequence holds: it ends before that byte
        *key = cut_short;
        return i;
    }
    return -1;
}

int decode_csi(const unsigned char *bytes, int count, int final, uint16_t *key)
{
    int i;
    int used = open_sequence(bytes, count, final, '[', key, &i);
    if (used >= 0)
        return used;
    if (i == 2 && bytes[2] == '[') {
        // the Linux console's F1..F5: ESC [ [ A..E
        if (count == 3 && !final)
            return 0;
        if (count == 3 || bytes[3] < 0x40 || bytes[3] > 0x7E) {
            *key = KEY_OTHER;
            return 3;
        }
        *key = bytes[3] <= 'E' && bytes[3] >= 'A' ? static_cast<uint16_t>(KEY_F1 + (bytes[3] - 'A') * 0x100)
                                                  : static_cast<uint16_t>(KEY_OTHER);
        return 4;
    }
    *key = csi_key(bytes + 2, i - 2, bytes[i]);
    return i + 1;
}

int decode_ss3(const unsigned char *bytes, int count, int final, uint16_t *key)
{
    int i;  // some terminals put a modifier in: ESC O 2 P
    int used = open_sequence(bytes, count, final, 'O', key, &i);
    if (used >= 0)
        return used;
    if (i > 2)
        *key = KEY_OTHER;
    else if (bytes[2] == 'M')
        *key = KEY_ENTER;  // the keypad's Enter
    else
        *key = bytes[2] == 'Z' ? static_cast<uint16_t>(KEY_OTHER) : letter_key(bytes[2]);
    return i + 1;
}

// One UTF-8 character, or as much of a broken one as there is, is one key.
int decode_utf8(const unsigned char *bytes, int count, int final, uint16_t *key)
{
    unsigned char c = bytes[0];
    int need = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 1;
    int i = 1;
    while (i < need && i < count && (bytes[i] & 0xC0) == 0x80)
        i++;
    if (i < need && i == count && !final)
        return 0;
    *key = KEY_OTHER;
    return i;
}

int decode_escape(const unsigned char *bytes, int count, int final, uint16_t *key)
{
    if (count == 1) {
        if (!final)
            return 0;  // Esc itself, or the start of a sequence still on its way
        *key = KEY_ESC;
        return 1;
    }
    unsigned char c = bytes[1];
    if (c == '[')
        return decode_csi(bytes, count, final, key);
    if (c == 'O')
        return decode_ss3(bytes, count, final, key);
    if (c == 0x1B) {
        *key = KEY_ESC;  // Esc pressed twice: the first stands alone
        return 1;
    }
    if (c >= 0x80) {
        int used = decode_utf8(bytes + 1, count - 1, final, key);
        return used == 0 ? 0 : used + 1;  // Alt with a UTF-8 character: KEY_OTHER
    }
    *key = alt_code(c);
    return 2;
}

}  // namespace

int decode_key(const unsigned char *bytes, int count, int final, uint16_t *key)
{
    if (count <= 0)
        return 0;
    if (bytes[0] == 0x1B)
        return decode_escape(bytes, count, final, key);
    if (bytes[0] >= 0x80)
        return decode_utf8(bytes, count, final, key);
    *key = key_code_for_char(bytes[0]);
    return 1;
}
