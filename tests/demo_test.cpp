#include <gtest/gtest.h>

#include "harness.h"

namespace {

// The demo archive is what the README's first command shows: it must list
// cleanly and its tile files must extract and list.
TEST(Demo, ArchiveListsAndItsTileFilesExtract)
{
    ScratchDir scratch;
    RunResult listing = run_program(KVLIST, {DEMO_GRP});
    ASSERT_EQ(listing.status, 0);
    for (const char *name : {"palette.dat", "TILES000.ART", "Scenery.Art", "ruins.art"})
        EXPECT_NE(listing.out.find(name), std::string::npos) << name;
    EXPECT_EQ(fixture::read_file(DEMO_GRP), fixture::demo_group());

    ASSERT_EQ(run_program(KVPULL, {DEMO_GRP, "tiles000.art"}, scratch.dir()).status, 0);
    RunResult tiles = run_program(TILELIST, {scratch.path("tiles000.art")});
    EXPECT_EQ(tiles.status, 0);
    EXPECT_NE(tiles.out.find("000:     64=X     64=Y"), std::string::npos);
    EXPECT_NE(tiles.out.find("006:    400=X    250=Y"), std::string::npos);
}

}  // namespace
