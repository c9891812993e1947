// The terminal picture: the frame buffer as escape sequences.
//
// Half blocks: each cell shows two pixels, one above the other, as ' ' (both
// the background colour), U+2580 (top foreground, bottom background), U+2584
// (the reverse) or U+2588 (both the foreground colour). The steps, each its
// own routine: the DAC's colours become the terminal's once per DAC change
// (map_colours), each cell's two pixels become the look it should have
// (block_look), the cells whose look changed are queued (queue_cell), and
// each becomes a glyph, chosen with the cells after it (glyph_plan.cpp),
// and the colour codes not already in force (write_cell). The encoder
// remembers per cell the look sent, the colours in force and where the
// cursor stands.
//
// Pixels: the whole frame as one image (sixel.cpp, kitty_graphics.cpp),
// sent again whenever anything in it changed.
#include "terminal_picture.h"

#include <cstring>

#include "byte_out.h"
#include "glyph_plan.h"
#include "kitty_graphics.h"
#include "sixel.h"
#include "status_text.h"

namespace {

enum {
    MAX_CELLS = RENDER_MAX_COLS * RENDER_MAX_ROWS,
    // The most one cell can need: a cursor move "ESC[100;320H" (10), both
    // colours in one "ESC[38;2;255;255;255;48;2;255;255;255m" (36), a glyph (3).
    CELL_BYTES_MAX = 10 + 36 + 3,
    // "ESC[?2026h", "ESC[0m", the black, "ESC[2J", "ESC[H"; "ESC[?2026l"
    HEAD_BYTES_MAX = 48,
    TAIL_BYTES = 8,
    BLANK_BYTES_MAX = BLANK_MAX_ROWS * (12 + BLANK_MAX_COLS),
    IMAGE_BYTES_MAX = 6 << 20,  // more than a sixel or kitty image at the largest size needs
    BODY_BYTES_MAX = MAX_CELLS * CELL_BYTES_MAX > IMAGE_BYTES_MAX ? MAX_CELLS * CELL_BYTES_MAX
                                                                    : IMAGE_BYTES_MAX,
    OUTPUT_SIZE = HEAD_BYTES_MAX + BLANK_BYTES_MAX + BODY_BYTES_MAX + TAIL_BYTES,
    BLACK = 256,  // the colour below a picture of odd height, as a colour index
};

// Not a colour code of any depth, so it never matches one: not known.
const uint32_t UNKNOWN = COLOUR_UNKNOWN;

char output[OUTPUT_SIZE];
ByteOut out;

RenderSetup setup = {PICTURE_24BIT, 0, 0, 0, 0};
PictureMode mode = PICTURE_24BIT;  // the setup's, unless an image did not fit

int known = 0;               // 0: what the terminal shows is not known
int known_cols, known_rows;  // the terminal size the layout is for

// ---- colours ----

// The Linux console's 16 colours (VGA's); 0..7 are also its backgrounds.
const unsigned char CONSOLE_COLOURS[16][3] = {
    {0, 0, 0},    {170, 0, 0},    {0, 170, 0},    {170, 85, 0},   {0, 0, 170},    {170, 0, 170},
    {0, 170, 170}, {170, 170, 170}, {85, 85, 85},  {255, 85, 85},  {85, 255, 85},  {255, 255, 85},
    {85, 85, 255}, {255, 85, 255}, {85, 255, 255}, {255, 255, 255},
};

// Per palette index (and BLACK): the code it is drawn with in front, and
// behind (they differ only with 16 colours), and its brightness.
uint32_t front_code[257], back_code[257];
unsigned brightness[257];
unsigned char mapped_rgb[768];
int mapped = 0;  // front_code and back_code hold mapped_rgb in `mode`

void xterm_colour(int n, unsigned char rgb[3])
{
    if (n >= 232) {
        rgb[0] = rgb[1] = rgb[2] = static_cast<unsigned char>(8 + 10 * (n - 232));
        return;
    }
    int cube[3] = {(n - 16) / 36, (n - 16) / 6 % 6, (n - 16) % 6};
    for (int k = 0; k < 3; k++)
        rgb[k] = static_cast<unsigned char>(cube[k] == 0 ? 0 : 55 + 40 * cube[k]);
}

unsigned distance(const unsigned char *a, const unsigned char *b)
{
    unsigned d = 0;
    for (int k = 0; k < 3; k++)
        d += static_cast<unsigned>((a[k] - b[k]) * (a[k] - b[k]));
    return d;
}

// The nearest of the 256-colour palette's fixed entries, 16..255 (0..15
// are the user's theme); the lowest index among equals.
uint32_t nearest_256(const unsigned char *rgb)
{
    uint32_t best = 16;
    unsigned best_distance = ~0u;
    for (int n = 16; n < 256; n++) {
        unsigned char entry[3];
        xterm_colour(n, entry);
        unsigned d = distance(rgb, entry);
        if (d < best_distance) {
            best_distance = d;
            best = static_cast<uint32_t>(n);
        }
    }
    return best;
}

// The nearest of the console's first `count` colours.
uint32_t nearest_console(const unsigned char *rgb, int count)
{
    uint32_t best = 0;
    unsigned best_distance = ~0u;
    for (int n = 0; n < count; n++) {
        unsigned d = distance(rgb, CONSOLE_COLOURS[n]);
        if (d < best_distance) {
            best_distance = d;
            best = static_cast<uint32_t>(n);
        }
    }
    return best;
}

void map_colour(int i, const unsigned char *rgb)
{
    brightness[i] = 77u * rgb[0] + 151u * rgb[1] + 28u * rgb[2];
    switch (mode) {
    case PICTURE_256: front_code[i] = back_code[i] = nearest_256(rgb); break;
    case PICTURE_16:
        front_code[i] = nearest_console(rgb, 16);
        back_code[i] = nearest_console(rgb, 8);
        break;
    default:
        front_code[i] = back_code[i] = static_cast<uint32_t>(rgb[0]) << 16 | rgb[1] << 8 | rgb[2];
        break;
    }
}

// Once per DAC change, not per cell.
void map_colours(const unsigned char rgb[768])
{
    if (mapped && memcmp(rgb, mapped_rgb, sizeof mapped_rgb) == 0)
        return;
    memcpy(mapped_rgb, rgb, sizeof mapped_rgb);
    static const unsigned char black[3] = {0, 0, 0};
    for (int i = 0; i < 256; i++)
        map_colour(i, rgb + 3 * i);
    map_colour(BLACK, black);
    mapped = 1;
}

// ---- colour codes ----

uint32_t fg, bg;  // codes in force

void put_colour(bool front, uint32_t code)
{
    switch (mode) {
    case PICTURE_256:
        put_text(&out, front ? "38;5;" : "48;5;");
        put_number(&out, code);
        break;
    case PICTURE_16:
        if (!front) {
            put_number(&out, 40 + code);
        } else if (code >= 8) {
            put_number(&out, 90 + code - 8);
        } else {
            // the console shows a bright foreground as bold: normal intensity first
            if (fg != UNKNOWN && fg >= 8)
                put_text(&out, "22;");
            put_number(&out, 30 + code);
        }
        break;
    default:
        put_text(&out, front ? "38;2;" : "48;2;");
        put_number(&out, code >> 16);
        put_text(&out, ";");
        put_number(&out, (code >> 8) & 255);
        put_text(&out, ";");
        put_number(&out, code & 255);
        break;
    }
}

// Sends the colours wanted that are not in force; UNKNOWN: either will do.
void put_colours(uint32_t want_fg, uint32_t want_bg)
{
    bool send_fg = want_fg != UNKNOWN && want_fg != fg;
    bool send_bg = want_bg != UNKNOWN && want_bg != bg;
    if (!send_fg && !send_bg)
        return;
    put_text(&out, "\x1b[");
    if (send_fg)
        put_colour(true, want_fg);
    if (send_fg && send_bg)
        put_text(&out, ";");
    if (send_bg)
        put_colour(false, want_bg);
    put_text(&out, "m");
    if (send_fg)
        fg = want_fg;
    if (send_bg)
        bg = want_bg;
}

// ---- the cursor ----

int cursor_x, cursor_y;  // where the cursor stands, -1 when not known

void move_to(int x, int y)
{
    if (cursor_x == x && cursor_y == y)
        return;
    put_text(&out, "\x1b[");
    put_number(&out, static_cast<unsigned>(y + 1));
    put_text(&out, ";");
    put_number(&out, static_cast<unsigned>(x + 1));
    put_text(&out, "H");
    cursor_x = x;
    cursor_y = y;
}

// ---- clearing ----

// Clears the terminal in black, then paints black one by one every cell
// outside the picture's `picture_cols` x `picture_rows` at the top left:
// some terminals clear in their default colours whatever is in force.
void clear_black(int cols, int rows, int picture_cols, int picture_rows)
{
    put_text(&out, "\x1b[0m");
    fg = bg = UNKNOWN;
    put_colours(UNKNOWN, back_code[BLACK]);
    put_text(&out, "\x1b[2J");
    cursor_x = cursor_y = -1;
    int last_col = cols < BLANK_MAX_COLS ? cols : BLANK_MAX_COLS;
    int last_row = rows < BLANK_MAX_ROWS ? rows : BLANK_MAX_ROWS;
    for (int y = 0; y < last_row; y++) {
        int x = y < picture_rows ? picture_cols : 0;
        if (x >= last_col)
            continue;
        move_to(x, y);
        for (; x < last_col; x++)
            put_text(&out, " ");
        cursor_x = cursor_y = -1;  // at the last column the cursor waits to wrap
    }
}

// ---- half blocks: layout ----

int cell_cols, cell_rows;             // the picture's area in cells, at the top left
short source_x[RENDER_MAX_COLS];      // picture column of each cell column
short source_y[2 * RENDER_MAX_ROWS];  // picture row of each half row, -1 below the picture

// Picture pixels per cell: 1:1 when the whole picture fits, else the largest
// picture of the same shape, sampled at each shown pixel's centre.
FitRect half_block_size(int cols, int rows)
{
    FitRect r = {0, 0, 0, 0};
    if (cols >= RENDER_MAX_COLS && rows >= RENDER_MAX_ROWS) {
        r.w = SCREEN_WIDTH;
        r.h = SCREEN_HEIGHT;
    } else if (cols > 0 && rows > 0) {
        // a side beyond the 1:1 size never binds, and keeping to it keeps rows * 2 small
        r = fit_picture(cols < RENDER_MAX_COLS ? cols : RENDER_MAX_COLS,
                        2 * (rows < RENDER_MAX_ROWS ? rows : RENDER_MAX_ROWS), SCREEN_WIDTH,
                        SCREEN_HEIGHT);
    }
    if (r.w <= 0 || r.h <= 0)
        r.w = r.h = 0;
    r.x = r.y = 0;
    return r;
}

void lay_out(int cols, int rows)
{
    FitRect r = half_block_size(cols, rows);
    cell_cols = r.w;
    cell_rows = (r.h + 1) / 2;
    for (int x = 0; x < r.w; x++)
        source_x[x] = static_cast<short>((2 * x + 1) * SCREEN_WIDTH / (2 * r.w));
    for (int y = 0; y < 2 * cell_rows; y++)
        source_y[y] = static_cast<short>(y < r.h ? (2 * y + 1) * SCREEN_HEIGHT / (2 * r.h) : -1);
}

// ---- half blocks: cells ----

// What a cell should show: two colours as half blocks (glyph 0), or a
// character in `top` on `bottom`.
typedef CellLook Look;

Look shown[MAX_CELLS];

// The look of two pixels, palette indexes (or BLACK). With 16 colours the
// brighter one is the foreground, as the console has 16 of those but only
// 8 backgrounds; one colour alone is a full block in front.
Look block_look(int top, int bottom)
{
    if (mode != PICTURE_16)
        return Look{front_code[top], front_code[bottom], 0};
    if (front_code[top] == front_code[bottom] && back_code[top] == back_code[bottom])
        return Look{front_code[top], front_code[top], 0};
    if (brightness[top] >= brightness[bottom])
        return Look{front_code[top], back_code[bottom], 0};
    return Look{back_code[top], front_code[bottom], 0};
}

// The cells to write this frame, in the order they are written, and the
// glyph each is written with (glyph_plan.h).
CellLook pending_look[MAX_CELLS];
int pending_cell[MAX_CELLS];
unsigned char pending_glyph[MAX_CELLS];
int pending_count;

void write_cell(int i, const CellLook &look, unsigned char glyph)
{
    int x = i % cell_cols, y = i / cell_cols;
    move_to(x, y);
    switch (glyph) {
    case CELL_SPACE:
        put_colours(UNKNOWN, look.top);
        put_text(&out, " ");
        break;
    case CELL_FULL:
        put_colours(look.top, UNKNOWN);
        put_text(&out, "\xe2\x96\x88");
        break;
    case CELL_UPPER:
        put_colours(look.top, look.bottom);
        put_text(&out, "\xe2\x96\x80");
        break;
    case CELL_LOWER:
        put_colours(look.bottom, look.top);
        put_text(&out, "\xe2\x96\x84");
        break;
    default: {
        put_colours(look.top, look.bottom);
        char c = static_cast<char>(look.glyph);
        put(&out, &c, 1);
    }
    }
    // past the last column the cursor really waits to wrap, but no cell is
    // there, so the next cell is always reached by a move
    cursor_x = x + 1;
    cursor_y = y;
}

// Cell (x, y) is to be written unless it already shows this look.
void queue_cell(int x, int y, const Look &look)
{
    int i = y * cell_cols + x;
    if (shown[i] == look)
        return;
    shown[i] = look;
    pending_look[pending_count] = look;
    pending_cell[pending_count++] = i;
}

// The queued cells, each with the glyph chosen with the cells after it.
void write_pending()
{
    plan_glyphs(mode, pending_look, pending_count, fg, bg, pending_glyph);
    for (int k = 0; k < pending_count; k++)
        write_cell(pending_cell[k], pending_look[k], pending_glyph[k]);
    pending_count = 0;
}

// ---- half blocks: the status line as text ----

// Where the picture is scaled down its status line cannot be read, so the
// cells over it show it as text: in the top row, the rest of its area in
// its background.
struct Overlay {
    int cols, rows;
    StatusText status;
};

Overlay find_overlay(const unsigned char *frame)
{
    Overlay o = {0, 0, {}};
    if (cell_cols == RENDER_MAX_COLS && cell_rows == RENDER_MAX_ROWS)
        return o;  // 1:1: the picture's own is readable
    if (cell_rows == 0 || !read_status_text(frame, &o.status))
        return o;
    int width = 8 * o.status.length;
    while (o.cols < cell_cols && source_x[o.cols] < width)
        o.cols++;
    if (o.cols < o.status.length)
        o.cols = o.status.length < cell_cols ? o.status.length : cell_cols;
    while (o.rows < cell_rows && source_y[2 * o.rows] < 8)
        o.rows++;
    if (o.rows == 0)
        o.rows = 1;
    return o;
}

Look overlay_look(const Overlay &o, int x, int y)
{
    uint32_t back = back_code[o.status.background];
    if (y == 0 && x < o.status.length && o.status.text[x] != ' ')
        return Look{front_code[o.status.colour], back, static_cast<unsigned char>(o.status.text[x])};
    return Look{back, back, 0};
}

void draw_half_blocks(const unsigned char *frame, int cols, int rows)
{
    if (!known || cols != known_cols || rows != known_rows) {
        lay_out(cols, rows);
        clear_black(cols, rows, cell_cols, cell_rows);
        for (int i = 0; i < MAX_CELLS; i++)
            shown[i] = Look{UNKNOWN, UNKNOWN, 0};
        known_cols = cols;
        known_rows = rows;
        known = 1;
    }
    Overlay overlay = find_overlay(frame);
    for (int y = 0; y < cell_rows; y++) {
        const unsigned char *upper = frame + source_y[2 * y] * SCREEN_WIDTH;
        int lower_row = source_y[2 * y + 1];
        for (int x = 0; x < cell_cols; x++) {
            if (y < overlay.rows && x < overlay.cols) {
                queue_cell(x, y, overlay_look(overlay, x, y));
                continue;
            }
            // an odd picture height leaves the last cells' lower half black
            int bottom = lower_row < 0 ? int{BLACK} : frame[lower_row * SCREEN_WIDTH + source_x[x]];
            queue_cell(x, y, block_look(upper[source_x[x]], bottom));
        }
    }
    write_pending();
}

// ---- pixels ----

int image_width, image_height;
unsigned char last_frame[SCREEN_WIDTH * SCREEN_HEIGHT];
unsigned char last_rgb[768];
int last_valid;  // last_frame and last_rgb are what the terminal shows

// The largest 4:3 picture within the cells (sixel keeps the last row free:
// an image that reaches it scrolls the screen on some terminals).
FitRect pixel_size(int cols, int rows)
{
    long long usable_rows = mode == PICTURE_SIXEL ? rows - 1 : rows;
    long long w = static_cast<long long>(cols) * setup.cell_width;
    long long h = usable_rows * setup.cell_height;
    long long max_w = setup.max_width > 0 && setup.max_width < PIXELS_MAX_WIDTH ? setup.max_width
                                                                                  : PIXELS_MAX_WIDTH;
    long long max_h = setup.max_height > 0 && setup.max_height < PIXELS_MAX_HEIGHT
                          ? setup.max_height
                          : PIXELS_MAX_HEIGHT;
    FitRect r = {0, 0, 0, 0};
    if (w <= 0 || h <= 0)
        return r;
    r = fit_picture(static_cast<int>(w < max_w ? w : max_w), static_cast<int>(h < max_h ? h : max_h),
                    4, 3);
    r.x = r.y = 0;
    return r;
}

// 0, or 1 when the image did not fit the output.
int draw_pixels(const unsigned char *frame, const unsigned char rgb[768], int cols, int rows)
{
    if (!known || cols != known_cols || rows != known_rows) {
        FitRect r = pixel_size(cols, rows);
        image_width = r.w;
        image_height = r.h;
        clear_black(cols, rows, 0, 0);
        known_cols = cols;
        known_rows = rows;
        known = 1;
        last_valid = 0;
    }
    if (image_width == 0 || (last_valid && memcmp(frame, last_frame, sizeof last_frame) == 0 &&
                             memcmp(rgb, last_rgb, sizeof last_rgb) == 0))
        return 0;
    put_text(&out, "\x1b[H");
    cursor_x = cursor_y = -1;  // the image moves it, or not, as the terminal likes
    int room = out.capacity - out.length - TAIL_BYTES;
    int n = mode == PICTURE_KITTY
                ? kitty_encode(frame, rgb, image_width, image_height, out.at + out.length, room)
                : sixel_encode(frame, rgb, image_width, image_height, out.at + out.length, room);
    if (n < 0)
        return 1;
    out.length += n;
    memcpy(last_frame, frame, sizeof last_frame);
    memcpy(last_rgb, rgb, sizeof last_rgb);
    last_valid = 1;
    return 0;
}

bool pixel_mode()
{
    return mode == PICTURE_KITTY || mode == PICTURE_SIXEL;
}

}  // namespace

void render_setup(const RenderSetup *s)
{
    setup = *s;
    mode = setup.mode;
    if (pixel_mode() && (setup.cell_width <= 0 || setup.cell_height <= 0))
        mode = PICTURE_24BIT;  // no size to fit the image to
    if (mode == PICTURE_AUTO)
        mode = PICTURE_24BIT;
    known = 0;
    mapped = 0;
}

PictureMode render_mode()
{
    return mode;
}

void render_invalidate()
{
    known = 0;
}

FitRect render_picture_size(int cols, int rows)
{
    return pixel_mode() ? pixel_size(cols, rows) : half_block_size(cols, rows);
}

int render_frame(const unsigned char *frame, const unsigned char rgb[768], int cols, int rows,
                 const char **bytes)
{
    out = ByteOut{output, 0, OUTPUT_SIZE, 0};
    put_text(&out, "\x1b[?2026h");  // the terminal shows the frame once it is whole
    int head = out.length;
    map_colours(rgb);
    if (pixel_mode() && draw_pixels(frame, rgb, cols, rows) != 0) {
        // too large to send: half blocks from now on
        mode = PICTURE_24BIT;
        mapped = 0;
        known = 0;
        out.length = head;
        map_colours(rgb);
    }
    if (!pixel_mode())
        draw_half_blocks(frame, cols, rows);
    if (out.length == head)
        out.length = 0;  // nothing changed: nothing at all is sent
    else
        put_text(&out, "\x1b[?2026l");
    *bytes = output;
    return out.length;
}
