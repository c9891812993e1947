// The tile browser: the 256 slots of one tile file in order, each passed by
// -sa or -s, empty, or drawn centred (clipped to the screen's top-left part
// when larger) with a status line, then a key: F10 saves, Esc ends the run.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "group_stream.h"
#include "screen.h"
#include "viewer.h"

TileTables tile_tables;

namespace {

// One column: the shown bytes in one read, the rest passed, then plotted
// top to bottom through the translation table.
void draw_tile_column(int16_t shown_height, int16_t rest, uint16_t offset)
{
    stream_read(scratch, static_cast<size_t>(shown_height));
    stream_skip(rest);
    for (int k = 0; k < shown_height; k++)
        frame_buffer[static_cast<uint16_t>(offset + SCREEN_WIDTH * k)] = translation[scratch[k]];
}

void clear_previous()
{
    fill_rect(static_cast<uint16_t>(wrap16(SCREEN_WIDTH - viewer.shown_width) >> 1),
              static_cast<uint16_t>(wrap16(SCREEN_HEIGHT - viewer.shown_height) >> 1),
              static_cast<uint16_t>(viewer.shown_width), viewer.shown_height, darkest_colour);
    if (!viewer.hide_status)
        fill_rect(0, 0, static_cast<uint16_t>(8 * viewer.status_length), 8, darkest_colour);
}

// Draws the tile the stream stands at; gives its pixel position.
int64_t draw_tile(int16_t x, int16_t y)
{
    clear_previous();
    viewer.shown_width = x > SCREEN_WIDTH ? int16_t{SCREEN_WIDTH} : x;
    viewer.shown_height = y > SCREEN_HEIGHT ? int16_t{SCREEN_HEIGHT} : y;
    int16_t left = wrap16(SCREEN_WIDTH - viewer.shown_width) >> 1;
    int16_t top = wrap16(SCREEN_HEIGHT - viewer.shown_height) >> 1;
    uint16_t offset = static_cast<uint16_t>(top * SCREEN_WIDTH + left);
    int16_t rest = wrap16(y - viewer.shown_height);
    int64_t unshown_columns = static_cast<int64_t>(wrap16(x - viewer.shown_width)) * y;
    int64_t pixel_position = stream_tell();
    for (int c = 0; c < viewer.shown_width; c++) {
        draw_tile_column(viewer.shown_height, rest, offset);
        offset = static_cast<uint16_t>(offset + 1);
    }
    stream_skip(unshown_columns);
    return pixel_position;
}

void draw_status(int slot, int16_t x, int16_t y, int64_t pixel_position)
{
    char *text = reinterpret_cast<char *>(scratch);
    int length = snprintf(text, SCRATCH_SIZE, "%d %d, %d %d, %X %X", viewer.tile_counter,
                          viewer.tile_number, x, y, static_cast<uint16_t>(tile_tables.u[slot]),
                          static_cast<uint16_t>(tile_tables.v[slot]));
    if (viewer.show_offset)
        length += snprintf(text + length, static_cast<size_t>(SCRATCH_SIZE - length),
                           " %" PRId64, pixel_position);
    viewer.status_length = wrap16(length);
    draw_text(text, 0, 0, brightest_colour);
}

// Draws slot `slot`, waits for a key and reacts: BROWSE_ESC after Esc, and
// BROWSE_READ_ERROR, with no key awaited, when a read failed.
int show_tile(int slot)
{
    int16_t x = tile_tables.x[slot], y = tile_tables.y[slot];
    int64_t pixel_position = draw_tile(x, y);
    if (stream_failed())
        return BROWSE_READ_ERROR;
    if (!viewer.hide_status)
        draw_status(slot, x, y, pixel_position);
    uint16_t key = read_key();
    if (key == KEY_F10)
        export_tile(pixel_position, x, y, viewer.tile_counter);
    if (stream_failed())
        return BROWSE_READ_ERROR;
    viewer.tile_counter = wrap16(viewer.tile_counter + 1);
    return key == KEY_ESC ? BROWSE_ESC : BROWSE_ON;
}

}  // namespace

int browse_tile_file(FILE *stream, int32_t data_offset)
{
    long walk_position = begin_tile_file(stream, data_offset, &tile_tables);
    int result = stream_failed() ? BROWSE_READ_ERROR : BROWSE_ON;
    int64_t pending_skip = 0;  // bytes of passed slots, passed in one go
    for (int slot = 0; slot < TILE_SLOTS && result == BROWSE_ON; slot++) {
        int64_t bytes = tile_slot_bytes(&tile_tables, slot);
        if (viewer.absolute_skip != 0) {
            pending_skip += bytes;
            viewer.absolute_skip = wrap16(viewer.absolute_skip - 1);
        } else if (bytes == 0) {
            // empty: nothing to pass
        } else if (viewer.skip_count != 0) {
            pending_skip += bytes;
            viewer.tile_counter = wrap16(viewer.tile_counter + 1);
            viewer.skip_count = wrap16(viewer.skip_count - 1);
        } else {
            stream_skip(pending_skip);
            pending_skip = 0;
            result = show_tile(slot);
            if (result != BROWSE_ON)
                break;
        }
        viewer.tile_number = wrap16(viewer.tile_number + 1);
    }
    end_tile_file(stream, walk_position);
    return result;
}
