// The visible outcome of viewer runs over the demo archive, checked against
// a list kept in tests/golden/demo_frames.txt: exit status, output hash, and
// for every key wait a hash of the shown picture and of the DAC. A change in
// what the viewer shows shows up as a diff of that list. To accept a change on
// purpose, run this test with KV_UPDATE_GOLDEN=1 and review the diff.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "screen.h"
#include "viewer_session.h"

namespace {

uint32_t fnv1a(const unsigned char *p, size_t n)
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; i++)
        h = (h ^ p[i]) * 16777619u;
    return h;
}

std::string hex(uint32_t v)
{
    char b[9];
    snprintf(b, sizeof b, "%08x", v);
    return b;
}

std::string describe(const std::vector<std::string> &switches, const std::vector<uint16_t> &keys)
{
    Session s = view(fixture::demo_group(), switches, keys);
    std::string line = "kvshow";
    for (const std::string &w : switches)
        line += " " + w;
    line += ": status " + std::to_string(s.status) + " out " +
            hex(fnv1a(reinterpret_cast<const unsigned char *>(s.out.data()), s.out.size())) +
            " waits " + std::to_string(s.stats.key_waits) + "\n";
    for (const Frame &f : s.frames)
        line += "  " + hex(fnv1a(f.pixels.data(), 64000)) + " " +
                hex(fnv1a(f.dac.data(), f.dac.size())) + "\n";
    return line;
}

TEST(Golden, DemoArchiveRuns)
{
    std::vector<uint16_t> all(40, KEY_SPACE_BAR);
    std::string now = describe({}, all) + describe({"-o", "-p1"}, all) +
                      describe({"-g", "-s3"}, all) + describe({"-sa260"}, all) +
                      describe({"-p4"}, {KEY_SPACE_BAR, KEY_SPACE_BAR, KEY_ESC});
    std::string path = std::string(GOLDEN_DIR) + "/demo_frames.txt";
    if (getenv("KV_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(path) << now;
        GTEST_SKIP() << "wrote " << path;
    }
    std::ifstream in(path);
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), now) << "the viewer shows something else than " << path;
}

}  // namespace
