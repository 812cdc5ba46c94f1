#pragma once

// The built-in pictures are compiled in as their decoded pixels (written at
// build time by tools/skinpixels from the files tools/artgen draws), so that
// the program shows them without a decoder: decoding the launcher's JPEG and
// bitmaps, with the JPEG plugin and libjpeg loaded for it, took some 3-4 ms of
// every start. A file: this header, then the rows as QImage holds them.

#include <cstdint>

struct TSkinPixelsHeader
{
    char Magic[4]; // "SWPX"
    std::uint32_t Width;
    std::uint32_t Height;
    std::uint32_t BytesPerLine;
    std::uint32_t Format; // QImage::Format
    std::uint32_t Reserved[3]; // a 32-byte header keeps the rows as aligned as the file
};
static_assert(sizeof(TSkinPixelsHeader) == 32);

inline constexpr char SkinPixelsMagic[4] = {'S', 'W', 'P', 'X'};
// What a picture file is named once it holds pixels.
inline constexpr char SkinPixelsSuffix[] = ".px";
