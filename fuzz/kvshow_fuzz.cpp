// kvshow's whole run on any archive, with switches and keys from the input,
// against the in-memory screen: palette, archive scan, browser and export.
// Checked: a status the README gives, the screen back in text mode, the
// archive as it was, and no file but whole HSI raw images.
//
// F10 on a tile of up to 32767 x 32767 would write up to 1 GiB. The run is
// given a file size limit (RLIMIT_FSIZE) of 1 MiB, as a small disk would be:
// a larger image fails to be written, which the export must handle by
// leaving no file, so the program's behaviour is untouched and still
// checked. The limit holds only while kvshow runs, with SIGXFSZ ignored so
// that a write past it fails with EFBIG instead of ending the process (the
// fuzzer's own handler, which reports such a signal, is put back after).
// At most 16 F10 presses count in one run, so that no input spends long on
// images that fail at the limit; later ones are plain keys.
#include <signal.h>
#include <sys/resource.h>

#include <cstring>

#include "inputs.h"
#include "screen.h"
#include "screen_memory.h"
#include "support.h"
#include "status.h"
#include "viewer.h"

namespace {

const char archive[] = "g.grp";
const rlim_t export_limit = 1 << 20;
const int max_exports = 16;

std::vector<std::string> arguments(const fuzz::ShowInput &in)
{
    std::vector<std::string> args = {"kvshow"};
    if (in.switches & fuzz::SHOW_G)
        args.push_back("-g");
    if (in.switches & fuzz::SHOW_O)
        args.push_back("-o");
    if (in.switches & fuzz::SHOW_P)
        args.push_back("-p" + std::to_string(in.p));
    if (in.switches & fuzz::SHOW_S)
        args.push_back("-s" + std::to_string(in.skip));
    if (in.switches & fuzz::SHOW_SA)
        args.push_back("-sa" + std::to_string(in.skip));
    args.push_back(archive);
    return args;
}

unsigned big_endian16(const std::vector<uint8_t> &b, size_t at)
{
    return static_cast<unsigned>(b[at] << 8 | b[at + 1]);
}

// Every file left beside the archive is a whole image of its own header's size.
void check_images()
{
    for (const std::string &name : fuzz::listing()) {
        if (name == archive)
            continue;
        fuzz::check(name.size() == 12 && name.compare(0, 3, "hsi") == 0 &&
                        name.compare(8, 4, ".raw") == 0,
                    "kvshow wrote a file that is no HSI raw image");
        std::vector<uint8_t> image = fuzz::file_bytes(name.c_str());
        fuzz::check(image.size() >= 32 && memcmp(image.data(), "mhwanh\0\4", 8) == 0,
                    "an image without its header");
        size_t pixels = size_t{big_endian16(image, 8)} * big_endian16(image, 10);
        fuzz::check(image.size() == 800 + pixels, "an image cut short was left behind");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ShowInput in;
    fuzz::decode_show(data, size, &in);
    int exports = 0;
    for (uint16_t &key : in.keys)
        if (key == KEY_F10 && ++exports > max_exports)
            key = 0x3920;  // space bar
    fuzz::put_file(archive, in.file, in.file_size);

    memory_screen_install(in.keys.data(), static_cast<int>(in.keys.size()), nullptr, nullptr);
    fuzz::limit_file_size(export_limit);
    int status = fuzz::run_in_scratch(kvshow_main, arguments(in));
    fuzz::limit_file_size(0);
    MemoryScreenStats stats = memory_screen_stats();
    memory_screen_remove();

    fuzz::check(status == STATUS_OK || status == STATUS_NO_PALETTE, "kvshow gave another status");
    if (status == STATUS_OK)
        fuzz::check(stats.opens == 1 && stats.graphics_modes == 1 && stats.text_modes == 1,
                    "the screen was not left in text mode");
    else
        fuzz::check(stats.opens == 0 && stats.key_waits == 0, "the screen was touched");
    size_t esc = 0;  // the key that ends the run: the first Esc, or the one after the script
    while (esc < in.keys.size() && in.keys[esc] != KEY_ESC)
        esc++;
    fuzz::check(stats.key_waits <= static_cast<int>(esc) + 1, "kvshow waited for a key after Esc");
    fuzz::check(fuzz::file_holds(archive, in.file, in.file_size), "kvshow changed the archive");
    check_images();
    fuzz::clear(archive);
    return 0;
}
