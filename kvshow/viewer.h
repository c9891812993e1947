// kvshow: shows every tile of every tile file in a group file, one per key.
// The state and routines its parts share.
#ifndef KV_VIEWER_H
#define KV_VIEWER_H

#include <cstdint>
#include <cstdio>

#include "group.h"
#include "scan.h"
#include "tiles.h"

// Settings from the command line and the counters of the run. The fields are
// 16 bits wide and wrap as 16-bit numbers do.
struct ViewerState {
    int16_t table_number;   // translation table from palette.dat; negative: none
    int16_t tile_counter;   // non-empty tiles met outside an absolute skip
    int16_t status_length;  // characters of the last status text drawn
    int16_t skip_count;     // non-empty tiles still to pass (-s)
    int16_t absolute_skip;  // tile slots still to pass, empty or not (-sa)
    int16_t tile_number;    // slot number over all tile files
    uint8_t hide_status;    // -g
    uint8_t show_offset;    // -o
    int16_t shown_width;    // on-screen size of the last drawn tile
    int16_t shown_height;
};

enum { SCRATCH_SIZE = 16384 };

// What browse_tile_file comes to.
enum { BROWSE_ON = 0, BROWSE_ESC = 1, BROWSE_READ_ERROR = 2 };

extern ViewerState viewer;
extern GroupHeader group_header;
extern unsigned char scratch[SCRATCH_SIZE];  // shared by the browser and the export
extern TileTables tile_tables;
extern uint16_t darkest_colour, brightest_colour;

// viewer.cpp
int kvshow_main(int argc, char **argv);
int parse_switches(int argc, char **argv);
void reset_viewer();

// draw.cpp
void reset_draw_state();  // its statics back to their values at program start
int setup_screen(const char *archive);
void fill_rect(uint16_t x, uint16_t y, uint16_t width, int16_t height, uint16_t colour);
void draw_glyph(uint16_t code, uint16_t x, uint16_t y, uint16_t colour);
void draw_text(const char *text, uint16_t x, uint16_t y, uint16_t colour);
void load_dac(const unsigned char *entries, uint16_t first, uint16_t count);
void get_font();

// browser.cpp
int browse_tile_file(FILE *stream, int32_t data_offset);

// export.cpp
void export_tile(int64_t pixel_position, int16_t x, int16_t y, int16_t number);

// 16-bit wrap-around, as the viewer's counters and sizes behave.
inline int16_t wrap16(int value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

#endif
