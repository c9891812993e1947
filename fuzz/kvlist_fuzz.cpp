// kvlist on any file: it lists, ends with status 0 and leaves the file as it was.
#include "kvlist.h"
#include "support.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::put_file("g.grp", data, size);
    int status = fuzz::run_in_scratch(kvlist_main, {"kvlist", "g.grp"});
    fuzz::check(status == 0, "kvlist failed on a file it could open");
    fuzz::check(fuzz::file_holds("g.grp", data, size), "kvlist changed its input");
    fuzz::check(fuzz::listing() == std::vector<std::string>{"g.grp"}, "kvlist wrote a file");
    return 0;
}
