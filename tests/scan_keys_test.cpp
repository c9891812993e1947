// Keys by scan code, as the Win32 window and the Windows console read them.
#include <gtest/gtest.h>

#include "scan_keys.h"

namespace {

struct ScanCase {
    unsigned scan;
    int extended;
    unsigned modifiers;
    uint16_t code;
};

TEST(ScanKeys, Table)
{
    const unsigned S = SCAN_SHIFT, C = SCAN_CTRL, A = SCAN_ALT, CAPS = SCAN_CAPS_LOCK,
                   NUM = SCAN_NUM_LOCK;
    const ScanCase cases[] = {
        // F10 saves; with a modifier it is another key of the BIOS's, which does not
        {0x44, 0, 0, 0x4400}, {0x44, 0, S, 0x5D00}, {0x44, 0, C, 0x6700}, {0x44, 0, A, 0x7100},
        {0x44, 0, A | C | S, 0x7100}, {0x44, 0, C | S, 0x6700}, {0x44, 0, NUM | CAPS, 0x4400},
        {0x3B, 0, 0, 0x3B00}, {0x3B, 0, S, 0x5400}, {0x3B, 0, C, 0x5E00}, {0x3B, 0, A, 0x6800},
        {0x57, 0, 0, 0x8500}, {0x58, 0, 0, 0x8600}, {0x58, 0, S, 0x8800}, {0x57, 0, C, 0x8900},
        {0x58, 0, A, 0x8C00},
        // Esc ends the run whatever else is held
        {0x01, 0, 0, 0x011B}, {0x01, 0, S | C, 0x011B},
        // characters of a US keyboard, by the key's place
        {0x1E, 0, 0, 0x1E61}, {0x1E, 0, S, 0x1E41}, {0x1E, 0, CAPS, 0x1E41},
        {0x1E, 0, CAPS | S, 0x1E61}, {0x1E, 0, C, 0x1E01}, {0x1E, 0, A, 0x1E00},
        {0x02, 0, 0, 0x0231}, {0x02, 0, S, 0x0221}, {0x02, 0, CAPS, 0x0231},
        {0x35, 0, 0, 0x352F}, {0x2B, 0, 0, 0x2B5C}, {0x56, 0, S, 0x2B7C},
        {0x39, 0, 0, 0x3920}, {0x1C, 0, 0, 0x1C0D}, {0x0E, 0, 0, 0x0E08},
        {0x0F, 0, 0, 0x0F09}, {0x0F, 0, S, 0x0F00},
        // the keypad: grey keys without Num Lock, digits with it, Shift turns it round
        {0x48, 0, 0, 0x4800}, {0x48, 0, NUM, 0x4838}, {0x48, 0, NUM | S, 0x4800},
        {0x48, 0, S, 0x4838}, {0x53, 0, NUM, 0x532E}, {0x4A, 0, NUM, 0x4A2D},
        {0x37, 0, 0, 0x372A},
        // E0h: the grey keys, the keypad's Enter and '/'
        {0x48, 1, 0, 0x4800}, {0x48, 1, NUM, 0x4800}, {0x53, 1, 0, 0x5300},
        {0x1C, 1, 0, 0x1C0D}, {0x35, 1, 0, 0x352F},
        // modifiers, locks and keys the BIOS has no code for give nothing
        {0x2A, 0, S, 0}, {0x36, 0, S, 0}, {0x1D, 0, C, 0}, {0x38, 0, A, 0}, {0x1D, 1, C, 0},
        {0x38, 1, A, 0}, {0x3A, 0, 0, 0}, {0x45, 0, 0, 0}, {0x5B, 1, 0, 0}, {0x00, 0, 0, 0},
        {0x7F, 0, 0, 0}, {0xFF, 1, 0, 0},
    };
    for (const ScanCase &c : cases)
        EXPECT_EQ(scan_key_code(c.scan, c.extended, c.modifiers), c.code)
            << std::hex << "scan " << c.scan << " extended " << c.extended << " modifiers "
            << c.modifiers;
}

}  // namespace
