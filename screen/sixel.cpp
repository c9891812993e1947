// Sixel: bands of six pixel rows; in each band, for each colour register
// used there, one line of characters 63 + (bit k set where row k of the band
// has that colour), "!n" repeating a character n times, "$" back to the
// band's start for the next colour, "-" on to the next band. Each palette
// index is its own register, so the colours are the DAC's up to the percent.
#include "sixel.h"

#include <cstring>

#include "byte_out.h"
#include "terminal_picture.h"

namespace {

const int BAND = 6;
const int EVENTS_MAX = BAND * SCREEN_WIDTH;  // a band's six rows of runs, at most 320 each

// A character repeated n times, the shortest way.
void put_repeated(ByteOut *o, char c, int n)
{
    if (n >= 4) {
        put(o, "!", 1);
        put_number(o, static_cast<unsigned>(n));
        put(o, &c, 1);
        return;
    }
    for (int i = 0; i < n; i++)
        put(o, &c, 1);
}

// Display columns in runs that show one picture column: at most 320.
short run_source[SCREEN_WIDTH];
short run_length[SCREEN_WIDTH];
int runs;

void lay_out_runs(int width)
{
    runs = 0;
    for (int x = 0; x < width; x++) {
        short source = static_cast<short>((2 * x + 1) * SCREEN_WIDTH / (2 * width));
        if (runs > 0 && run_source[runs - 1] == source) {
            run_length[runs - 1]++;
        } else {
            run_source[runs] = source;
            run_length[runs] = 1;
            runs++;
        }
    }
}

// One band's pixels by colour: for each colour, the runs where it shows and
// the rows of the band it fills there, in run order.
struct Event {
    short run;
    unsigned char bits;
};
Event events[EVENTS_MAX];
int first_event[257];  // events of colour c: first_event[c] .. first_event[c + 1] - 1
int colour_count[256];

void sort_band(const unsigned char *frame, const int *source_row, int band_rows)
{
    static unsigned char colour_at[BAND][SCREEN_WIDTH];
    memset(colour_count, 0, sizeof colour_count);
    for (int k = 0; k < band_rows; k++)
        for (int r = 0; r < runs; r++)
            colour_at[k][r] = frame[source_row[k] * SCREEN_WIDTH + run_source[r]];
    // one event per (run, colour), its bits gathered over the band's rows
    static short event_at[256];  // the event of colour c in the current run, or -1
    static Event staged[EVENTS_MAX];
    static unsigned char staged_colour[EVENTS_MAX];
    int staged_count = 0;
    for (int c = 0; c < 256; c++)
        event_at[c] = -1;
    for (int r = 0; r < runs; r++) {
        int run_first = staged_count;
        for (int k = 0; k < band_rows; k++) {
            int c = colour_at[k][r];
            if (event_at[c] < run_first) {
                event_at[c] = static_cast<short>(staged_count);
                staged[staged_count] = Event{static_cast<short>(r), 0};
                staged_colour[staged_count++] = static_cast<unsigned char>(c);
                colour_count[c]++;
            }
            staged[event_at[c]].bits = static_cast<unsigned char>(staged[event_at[c]].bits | 1 << k);
        }
    }
    // by colour, keeping run order
    first_event[0] = 0;
    for (int c = 0; c < 256; c++)
        first_event[c + 1] = first_event[c] + colour_count[c];
    static int next[256];
    for (int c = 0; c < 256; c++)
        next[c] = first_event[c];
    for (int e = 0; e < staged_count; e++)
        events[next[staged_colour[e]]++] = staged[e];
}

// One colour's line of the band: empty columns as '?', trailing ones left out.
void put_colour_line(ByteOut *o, int colour)
{
    put(o, "#", 1);
    put_number(o, static_cast<unsigned>(colour));
    int column = 0;   // display column the line has reached
    char pending = 0;  // a character waiting to be repeated
    int pending_count = 0;
    int run_start = 0, r = 0;
    for (int e = first_event[colour]; e < first_event[colour + 1]; e++) {
        for (; r < events[e].run; r++)
            run_start += run_length[r];
        char c = static_cast<char>(63 + events[e].bits);
        if (run_start > column) {
            if (pending != '?') {
                put_repeated(o, pending, pending_count);
                pending = '?';
                pending_count = 0;
            }
            pending_count += run_start - column;
        }
        if (c != pending) {
            put_repeated(o, pending, pending_count);
            pending = c;
            pending_count = 0;
        }
        pending_count += run_length[r];
        column = run_start + run_length[r];
    }
    if (pending != '?')
        put_repeated(o, pending, pending_count);
}

}  // namespace

int sixel_percent(unsigned char level)
{
    return (level * 100 + 127) / 255;
}

int sixel_encode(const unsigned char *frame, const unsigned char rgb[768], int width, int height,
                 char *out, int capacity)
{
    if (width < 1 || height < 1 || width > PIXELS_MAX_WIDTH || height > PIXELS_MAX_HEIGHT)
        return -1;
    ByteOut o = {out, 0, capacity, 0};
    // aspect 1:1 (9), pixels left unset keep what is there (1); the raster
    // attributes give the size
    put_text(&o, "\x1bP9;1q\"1;1;");
    put_number(&o, static_cast<unsigned>(width));
    put(&o, ";", 1);
    put_number(&o, static_cast<unsigned>(height));
    lay_out_runs(width);
    static unsigned char used[256];
    memset(used, 0, sizeof used);
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; i++)
        used[frame[i]] = 1;
    for (int c = 0; c < 256; c++) {
        if (!used[c])
            continue;
        put(&o, "#", 1);
        put_number(&o, static_cast<unsigned>(c));
        put(&o, ";2", 2);
        for (int k = 0; k < 3; k++) {
            put(&o, ";", 1);
            put_number(&o, static_cast<unsigned>(sixel_percent(rgb[3 * c + k])));
        }
    }
    for (int top = 0; top < height; top += BAND) {
        int band_rows = height - top < BAND ? height - top : BAND;
        int source_row[BAND];
        for (int k = 0; k < band_rows; k++)
            source_row[k] = (2 * (top + k) + 1) * SCREEN_HEIGHT / (2 * height);
        sort_band(frame, source_row, band_rows);
        int lines = 0;
        for (int c = 0; c < 256; c++) {
            if (colour_count[c] == 0)
                continue;
            if (lines++ > 0)
                put(&o, "$", 1);
            put_colour_line(&o, c);
        }
        if (top + BAND < height)
            put(&o, "-", 1);
        if (o.full)
            return -1;
    }
    put_text(&o, "\x1b\\");
    return o.full ? -1 : o.length;
}
