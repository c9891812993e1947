// Reading the status line: each 8 x 8 cell of the top row is matched with
// the glyphs the status line can hold. A glyph matches in colour f when
// every pixel of its strokes has colour f and some other pixel does not (an
// area of one colour holds every glyph, so it proves none). Of the glyphs
// that match, the one with the fewest other pixels of its colour wins, then
// the largest: a smaller glyph may lie within the one drawn, and the
// background, in its own colour, holds glyphs that miss every stroke. The
// text must then have the status line's form, which no picture has by chance.
#include "status_text.h"

#include "backend.h"

namespace {

const char ALPHABET[] = "0123456789ABCDEF,-";

// -1 when cell `cell` does not show glyph `c` in colour `colour`, else the
// count of the cell's other pixels in that colour.
int glyph_match(const unsigned char *frame, int cell, unsigned char c, unsigned char colour)
{
    const unsigned char *glyph = font_8x8 + 8 * c;
    int other = 0, extra = 0;
    for (int r = 0; r < 8; r++)
        for (int b = 0; b < 8; b++) {
            int set = glyph[r] & (0x80 >> b);
            int is_colour = frame[r * SCREEN_WIDTH + 8 * cell + b] == colour;
            if (set && !is_colour)
                return -1;
            other |= !set && !is_colour;
            extra += !set && is_colour;
        }
    return other ? extra : -1;
}

int set_pixels(unsigned char c)
{
    int n = 0;
    for (int r = 0; r < 8; r++)
        for (int b = 0; b < 8; b++)
            n += (font_8x8[8 * c + r] >> b) & 1;
    return n;
}

// The colour of the first stroke pixel of glyph `c` in cell `cell`.
unsigned char stroke_colour(const unsigned char *frame, int cell, unsigned char c)
{
    const unsigned char *glyph = font_8x8 + 8 * c;
    for (int r = 0; r < 8; r++)
        for (int b = 0; b < 8; b++)
            if (glyph[r] & (0x80 >> b))
                return frame[r * SCREEN_WIDTH + 8 * cell + b];
    return 0;
}

// The glyph cell `cell` shows in `*colour` (or, with `any_colour`, in any
// colour, given back in *colour); 0 for none.
char read_cell(const unsigned char *frame, int cell, int any_colour, unsigned char *colour)
{
    char best = 0;
    int best_extra = 0, best_pixels = 0;
    unsigned char best_colour = *colour;
    for (const char *p = ALPHABET; *p; p++) {
        unsigned char c = static_cast<unsigned char>(*p);
        unsigned char f = any_colour ? stroke_colour(frame, cell, c) : *colour;
        int extra = glyph_match(frame, cell, c, f);
        int pixels = set_pixels(c);
        if (extra >= 0 && (best == 0 || extra < best_extra ||
                           (extra == best_extra && pixels > best_pixels))) {
            best = *p;
            best_extra = extra;
            best_pixels = pixels;
            best_colour = f;
        }
    }
    *colour = best_colour;
    return best;
}

// "%d %d, %d %d, %X %X" and an optional " %d".
int has_status_form(const char *t)
{
    static const char FORM[] = "d d, d d, x x";
    for (const char *f = FORM; *f; f++) {
        if (*f == 'd' || *f == 'x') {
            if (*f == 'd' && *t == '-')
                t++;
            const char *start = t;
            while ((*t >= '0' && *t <= '9') || (*f == 'x' && *t >= 'A' && *t <= 'F'))
                t++;
            if (t == start)
                return 0;
        } else if (*t++ != *f) {
            return 0;
        }
    }
    if (*t == 0)
        return 1;
    if (*t++ != ' ')
        return 0;
    if (*t == '-')
        t++;
    const char *start = t;
    while (*t >= '0' && *t <= '9')
        t++;
    return t != start && *t == 0;
}

}  // namespace

int read_status_text(const unsigned char *frame, StatusText *status)
{
    unsigned char colour = 0;
    int length = 0, gaps = 0;
    for (int cell = 0; cell < STATUS_CELLS; cell++) {
        char c = read_cell(frame, cell, cell == 0, &colour);
        if (c == 0) {
            // a blank, or the end: the form has no two blanks in a row
            if (cell == 0 || ++gaps == 2)
                break;
            status->text[cell] = ' ';
            continue;
        }
        gaps = 0;
        status->text[cell] = c;
        length = cell + 1;
    }
    if (length == 0 || length == STATUS_CELLS)
        return 0;  // none, or it may run on into the next row, over its first glyphs
    status->text[length] = 0;
    if (!has_status_form(status->text))
        return 0;
    status->length = length;
    status->colour = colour;
    // the background: the colour seen most where the strokes are not
    static int seen[256];
    for (int i = 0; i < 256; i++)
        seen[i] = 0;
    for (int r = 0; r < 8; r++)
        for (int x = 0; x < 8 * length; x++) {
            unsigned char p = frame[r * SCREEN_WIDTH + x];
            if (p != colour)
                seen[p]++;
        }
    int best = 0;
    for (int i = 1; i < 256; i++)
        if (seen[i] > seen[best])
            best = i;
    status->background = static_cast<unsigned char>(best);
    return 1;
}
