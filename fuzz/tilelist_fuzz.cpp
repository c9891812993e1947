// tilelist on any file: it lists, ends with status 0 and leaves the file as it was.
#include "support.h"
#include "tilelist.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::put_file("t.art", data, size);
    int status = fuzz::run_in_scratch(tilelist_main, {"tilelist", "t.art"});
    fuzz::check(status == 0, "tilelist failed on a file it could open");
    fuzz::check(fuzz::file_holds("t.art", data, size), "tilelist changed its input");
    fuzz::check(fuzz::listing() == std::vector<std::string>{"t.art"}, "tilelist wrote a file");
    return 0;
}
