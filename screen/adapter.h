// What the adapter shows, fixed at build time: its 8 x 8 font and the colour
// a 6-bit DAC level is shown as. The screen draws with these, and so does
// the batch exporter, which has no screen: this part needs none.
#ifndef KV_ADAPTER_H
#define KV_ADAPTER_H

// The 8 x 8 font: 256 glyphs of 8 bytes, top row first, bit 7 leftmost
// (font8x8.cpp).
extern const unsigned char font_8x8[2048];

// The DAC keeps the low 6 bits of each level written.
inline unsigned char dac_level(unsigned char value)
{
    return static_cast<unsigned char>(value & 63);
}

// The shown 8-bit level of a 6-bit DAC level: 63 gives 255, not 252.
inline unsigned char shown_level(unsigned char level)
{
    return static_cast<unsigned char>((level << 2) | (level >> 4));
}

#endif
