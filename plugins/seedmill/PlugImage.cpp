#include "plugins/seedmill/PlugImage.h"

#include <array>
#include <cstdint>

namespace {

// A sprout on a mound of soil; one hex digit per pixel, indexes into kPalette, top row first.
// D (fuchsia) is the background.
constexpr const char *kPicture[16] = {
    "DDDDDDDDDDDDDDDD",
    "DDDDDDDDDDDAADDD",
    "DDDDDDDDDDAAA2DD",
    "DDDDDDDDDAAA22DD",
    "DDDAADDDAAA22DDD",
    "DDAAA2DDAA22DDDD",
    "DAAA22DD222DDDDD",
    "DDA222D22DDDDDDD",
    "DDDD2222DDDDDDDD",
    "DDDDDD22DDDDDDDD",
    "DDDDDD22DDDDDDDD",
    "DDDDDD22DDDDDDDD",
    "DDD3333333333DDD",
    "DD333111111333DD",
    "D3311111111113DD",
    "DD111111111111DD",
};

// The 16 standard colours as blue, green, red.
constexpr uint8_t kPalette[16][3] = {
    {0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128}, {128, 0, 0},   {128, 0, 128},
    {128, 128, 0},   {192, 192, 192}, {128, 128, 128}, {0, 0, 255}, {0, 255, 0},   {0, 255, 255},
    {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255},
};

constexpr size_t kHeaderSize = 14 + 40 + 16 * 4;
constexpr size_t kFileSize = kHeaderSize + 16 * 8;

constexpr uint8_t nibble(char C)
{
    return uint8_t(C <= '9' ? C - '0' : C - 'A' + 10);
}

constexpr void put32(std::array<unsigned char, kFileSize> &Out, size_t At, uint32_t Value)
{
    for (int i = 0; i < 4; ++i)
        Out[At + size_t(i)] = uint8_t(Value >> (8 * i));
}

constexpr std::array<unsigned char, kFileSize> makeBitmap()
{
    std::array<unsigned char, kFileSize> out{};
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, uint32_t(kFileSize));
    put32(out, 10, uint32_t(kHeaderSize));
    put32(out, 14, 40);
    put32(out, 18, 16);
    put32(out, 22, 16);
    out[26] = 1;  // planes
    out[28] = 4;  // bits per pixel
    put32(out, 34, 16 * 8);
    put32(out, 46, 16); // colours used
    for (size_t i = 0; i < 16; ++i) {
        out[54 + i * 4] = kPalette[i][0];
        out[54 + i * 4 + 1] = kPalette[i][1];
        out[54 + i * 4 + 2] = kPalette[i][2];
    }
    // Rows are stored bottom-up, two pixels a byte, the left one in the high half.
    for (size_t row = 0; row < 16; ++row)
        for (size_t x = 0; x < 16; x += 2)
            out[kHeaderSize + (15 - row) * 8 + x / 2] =
                uint8_t(nibble(kPicture[row][x]) << 4 | nibble(kPicture[row][x + 1]));
    return out;
}

constexpr std::array<unsigned char, kFileSize> kBitmap = makeBitmap();

} // namespace

const unsigned char *PlugImageBytes(size_t &Size)
{
    Size = kBitmap.size();
    return kBitmap.data();
}
