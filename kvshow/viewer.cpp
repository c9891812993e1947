// kvshow's main routine: switches, the group file, palette and screen, then
// every tile file of the directory in order until the last entry or Esc.
#include <cstdio>
#include <cstring>

#include "group_stream.h"
#include "host.h"
#include "screen.h"
#include "viewer.h"

ViewerState viewer;
GroupHeader group_header;
unsigned char scratch[SCRATCH_SIZE];

namespace {

const char banner[] = "\nKorvane graphics viewer v0.9 by Perrowin";
const char usage[] = "usage: kvshow [switches] Korvane-GRP-file-name [switches]";

const ViewerState defaults = {-1, 0, 1, 0, 0, 0, 0, 0, 1, 1};

}  // namespace

// Every static of the viewer back to its value at program start.
void reset_viewer()
{
    viewer = defaults;
    memset(&group_header, 0, sizeof group_header);
    memset(scratch, 0, sizeof scratch);
    memset(palette, 0, sizeof palette);
    memset(translation, 0, sizeof translation);
    memset(&tile_tables, 0, sizeof tile_tables);
    reset_draw_state();
    stream_attach(NULL);
    screen_reset();
}

namespace {

int is_switch(const char *arg)
{
    // '/' starts every absolute path on POSIX systems, so only Windows keeps it
    return arg[0] == '-' || (HOST_SLASH_SWITCHES && arg[0] == '/');
}

void apply_switch(const char *arg)
{
    switch (arg[1]) {
    case 'g': viewer.hide_status = 1; break;
    case 'o': viewer.show_offset = 1; break;
    case 'p': viewer.table_number = parse_number(arg + 2); break;
    case 's':
        if (arg[2] == 'a') {
            viewer.absolute_skip = parse_number(arg + 3);
            viewer.skip_count = 0;
        } else {
            viewer.skip_count = parse_number(arg + 2);
            viewer.absolute_skip = 0;
        }
        break;
    default: break;  // unknown switches are dropped without a word
    }
}

// Visitor of the walk: browses every tile file; 1 (stop) after Esc.
int visit_entry(void *context, const GroupEntry *entry, int32_t data_offset)
{
    if (!is_tile_file(entry))
        return 0;
    if (viewer.absolute_skip >= 256) {
        // passed whole, unread: a tile file always counts as 256 slots
        viewer.absolute_skip = wrap16(viewer.absolute_skip - 256);
        viewer.tile_number = wrap16(viewer.tile_number + 256);
        return 0;
    }
    return browse_tile_file(static_cast<FILE *>(context), data_offset) != 0;
}

int run(const char *archive)
{
    FILE *group = open_input_file(archive);
    if (group == NULL) {
        puts("can't open input file");
        return STATUS_NO_INPUT;
    }
    read_group_header(group, &group_header);
    if (load_palette(group, &group_header, viewer.table_number) != 0) {
        fclose(group);
        return STATUS_NO_PALETTE;
    }
    if (setup_screen(archive) != 0) {
        fclose(group);
        puts("can't open screen");
        return STATUS_NO_SCREEN;
    }
    walk_directory(group, &group_header, visit_entry, group);
    set_mode(MODE_TEXT);
    fclose(group);
    puts(banner);
    return STATUS_OK;
}

}  // namespace

int parse_switches(int argc, char **argv)
{
    int kept = 1;
    for (int i = 1; i < argc; i++) {
        if (is_switch(argv[i]))
            apply_switch(argv[i]);
        else
            argv[kept++] = argv[i];
    }
    return kept;
}

int kvshow_main(int argc, char **argv)
{
    reset_viewer();
    puts(banner);
    int status;
    if (parse_switches(argc, argv) < 2) {
        puts(usage);
        status = STATUS_USAGE;
    } else {
        status = run(argv[1]);
    }
    return finish_output("kvshow", status);
}
