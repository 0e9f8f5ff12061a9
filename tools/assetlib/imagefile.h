// imagefile.h -- PNG files in and out (libpng), and the 8-bit BMP file images that the render
// buffer writes as screenshots. Builds on records.h.
#ifndef VYR_ASSET_IMAGEFILE_H
#define VYR_ASSET_IMAGEFILE_H

#include "tools/assetlib/records.h"

#include <string>
#include <vector>

// A picture as read from a file: always RGBA (4 bytes a pixel, rows from the top); an indexed
// file also keeps its palette and indices.
struct VyrImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Rgba;
    bool Indexed = false;
    std::vector<VyrRgbColor> Palette;  // indexed files: the file's colours
    std::vector<uint8_t> Indices;      // indexed files: one index a pixel
};

bool VyrReadPng(const std::string& path, VyrImage& image, std::string& error);

// Writes an indexed PNG; `transparent` (optional, one byte a pixel, non-zero = transparent) adds
// one more palette entry, fully transparent, for those pixels when the palette has room.
bool VyrWritePngIndexed(const std::string& path, int width, int height, const std::vector<uint8_t>& indices,
                        const std::vector<VyrRgbColor>& palette, const std::vector<uint8_t>* pTransparent,
                        std::string& error);

// Reads an uncompressed 8-bit BMP file image (rows bottom-up, or top-down for a negative height)
// into indices (rows from the top) and its colour table.
bool VyrReadBmp8(const VyrBytes& file, int& width, int& height, std::vector<uint8_t>& indices,
                 std::vector<VyrRgbColor>& palette, std::string& error);

bool VyrReadFile(const std::string& path, VyrBytes& data, std::string& error);
bool VyrWriteFile(const std::string& path, const VyrBytes& data, std::string& error);

#endif
