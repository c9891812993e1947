// kvshow's main routine: switches, the group file, palette and screen, then
// every tile file of the directory in order until the last entry or Esc.
#include <cstdio>
#include <cstring>

#include "group_stream.h"
#include "help.h"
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
    return browse_tile_file(static_cast<FILE *>(context), data_offset) != BROWSE_ON;
}

// A read of the group file failed: what was shown stays shown, nothing more.
int read_failed(FILE *group)
{
    fclose(group);
    puts("can't read input file");
    return STATUS_READ_ERROR;
}

int run(const char *archive)
{
    FILE *group = open_input_file(archive);
    if (group == NULL) {
        puts("can't open input file");
        return STATUS_NO_INPUT;
    }
    if (!can_seek(group)) {
        // the viewer goes back and forth in the archive: palette, tiles, walk
        fclose(group);
        fprintf(stderr, "kvshow: %s: cannot seek in a pipe\n", archive);
        puts("can't open input file");
        return STATUS_NO_INPUT;
    }
    if (read_group_header(group, &group_header) != GROUP_OK)
        return read_failed(group);
    int loaded = load_palette(group, &group_header, viewer.table_number);
    if (loaded == PALETTE_READ_ERROR)
        return read_failed(group);
    if (loaded != PALETTE_LOADED) {
        fclose(group);
        return STATUS_NO_PALETTE;
    }
    if (setup_screen(archive) != 0) {
        fclose(group);
        puts("can't open screen");
        return STATUS_NO_SCREEN;
    }
    int walked = walk_directory(group, &group_header, visit_entry, group);
    set_mode(MODE_TEXT);  // first: the message is to be seen
    if (walked != GROUP_OK || stream_failed())
        return read_failed(group);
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
    static const char about[] =
        "Shows every tile of every tile file in a Korvane group archive, one per\n"
        "key, in a window or in the terminal: F10 saves the tile as hsiNNNNN.raw\n"
        "(in a terminal Ctrl+S too), Esc ends, any other key shows the next tile.\n"
        "KVSHOW_SCREEN=window, kitty, sixel, 24bit, 256 or 16 picks the screen.\n"
        "\n"
        "Switches, before or after the file name:\n"
        "  -g         no status line\n"
        "  -o         the status line ends with the tile's pixel position\n"
        "  -p<n>      draw through translation table n of palette.dat\n"
        "  -s<n>      pass over the first n non-empty tiles\n"
        "  -sa<n>     pass over the first n tile slots, empty or not\n";
    static const char statuses[] =
        "  0    the last tile file ended, or Esc was pressed\n"
        "  1    no file named\n"
        "  2    the file cannot be opened or is a directory\n"
        "  3    the archive holds no palette.dat\n"
        "  4    standard output could not be written\n"
        "  5    no screen could be opened\n"
        "  6    a read of the archive failed\n"
        "  129  hung up (SIGHUP)\n"
        "  130  interrupted by Ctrl-C (SIGINT)\n"
        "  131  quit (SIGQUIT)\n"
        "  143  terminated (SIGTERM)\n";
    static const HelpText help = {usage, about, statuses};
    int answered = answer_help_or_version(argc, argv, "kvshow", &help);
    if (answered != NOT_HELP_OR_VERSION)
        return answered;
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
