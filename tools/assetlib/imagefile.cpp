// imagefile.cpp -- PNG reading and writing through libpng's simplified interface, a checked
// reader for 8-bit BMP file images, whole-file reads and writes. Builds on imagefile.h.
#include "tools/assetlib/imagefile.h"

#include <errno.h>
#include <png.h>
#include <stdio.h>
#include <string.h>

// Clears data only once the file has opened, then appends it in 64 KiB chunks; an empty file gives
// an empty vector and success, while a read error leaves whatever bytes arrived before it.
bool VyrReadFile(const std::string& path, VyrBytes& data, std::string& error)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open '" + path + "': " + strerror(errno);
        return false;
    }
    data.clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    // fread returns 0 both at end of file and on error, so ferror is what tells a clean end from a
    // failed read.
    bool ok = !ferror(f);
    fclose(f);
    if (!ok)
        error = "cannot read '" + path + "'";
    return ok;
}

// Creates or truncates the file; for empty data fwrite is skipped, since data() may be null then,
// and the file is left empty.
bool VyrWriteFile(const std::string& path, const VyrBytes& data, std::string& error)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot create '" + path + "': " + strerror(errno);
        return false;
    }
    bool ok = data.empty() || fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose is checked too, because buffered bytes are flushed there. It runs even when fwrite
    // fell short, so the handle is always closed.
    ok = fclose(f) == 0 && ok;
    if (!ok)
        error = "cannot write '" + path + "'";
    return ok;
}

// png_image_begin_read_from_file reads only the header, so size and format are known and checked
// before any pixel memory is allocated. An indexed file is read as indices plus an RGBA colour
// map; anything else is read as RGBA.
bool VyrReadPng(const std::string& path, VyrImage& image, std::string& error)
{
    png_image png;
    memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = "'" + path + "' is not a readable PNG file (" + png.message + ")";
        return false;
    }
    // Pictures for an 8-bit engine are small; refuse sizes a bitmap could not hold anyway.
    if (png.width == 0 || png.height == 0 || png.width > unsigned(VyrBitmap::MAX_SIZE) ||
        png.height > unsigned(VyrBitmap::MAX_SIZE) || uint64_t(png.width) * png.height > (64u << 20)) {
        // Releases what begin_read set up; every return between a successful begin and finish_read
        // needs it.
        png_image_free(&png);
        error = "'" + path + "': picture size " + std::to_string(png.width) + "x" + std::to_string(png.height) +
                " is not supported";
        return false;
    }
    // Resets every field, so Palette and Indices from an earlier picture cannot survive into a
    // non-indexed one.
    image = VyrImage();
    image.Width = int(png.width);
    image.Height = int(png.height);
    const size_t area = size_t(png.width) * png.height;
    image.Indexed = (png.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    if (image.Indexed) {
        // Keep the file's own colours and indices.
        png.format = PNG_FORMAT_RGBA_COLORMAP;
        std::vector<uint8_t> colormap(4 * 256, 0);
        image.Indices.assign(area, 0);
        if (!png_image_finish_read(&png, 0, image.Indices.data(), 0, colormap.data())) {
            error = "'" + path + "': " + png.message;
            png_image_free(&png);
            return false;
        }
        // finish_read sets colormap_entries. Palette keeps only red, green and blue with a zero
        // flags byte, while Rgba below keeps each entry's alpha.
        image.Palette.resize(png.colormap_entries);
        image.Rgba.resize(4 * area);
        for (size_t i = 0; i < png.colormap_entries; ++i)
            image.Palette[i] = VyrRgbColor{colormap[4 * i], colormap[4 * i + 1], colormap[4 * i + 2], 0};
        // Expands indices to RGBA, so callers can always use Rgba; for example index 3 copies
        // colour map bytes 12..15.
        for (size_t i = 0; i < area; ++i)
            memcpy(&image.Rgba[4 * i], &colormap[4 * size_t(image.Indices[i])], 4);
        return true;
    }
    // Any other format is converted by libpng to 8-bit RGBA, 4 bytes a pixel.
    png.format = PNG_FORMAT_RGBA;
    image.Rgba.assign(4 * area, 0);
    if (!png_image_finish_read(&png, 0, image.Rgba.data(), 0, 0)) {
        error = "'" + path + "': " + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

// Loads the palette into a 256-entry RGBA colour map with alpha 255, checks every index against
// it, then moves flagged pixels to one extra, all-zero entry.
bool VyrWritePngIndexed(const std::string& path, int width, int height, const std::vector<uint8_t>& indices,
                        const std::vector<VyrRgbColor>& palette, const std::vector<uint8_t>* pTransparent,
                        std::string& error)
{
    const size_t area = size_t(width) * size_t(height);
    if (width <= 0 || height <= 0 || indices.size() != area || palette.empty() || palette.size() > 256 ||
        (pTransparent && pTransparent->size() != area)) {
        error = "nothing to write: empty picture or mismatched palette";
        return false;
    }
    std::vector<uint8_t> colormap(4 * 256, 0);
    for (size_t i = 0; i < palette.size(); ++i) {
        colormap[4 * i] = palette[i].m_Red;
        colormap[4 * i + 1] = palette[i].m_Green;
        colormap[4 * i + 2] = palette[i].m_Blue;
        colormap[4 * i + 3] = 255;
    }
    // A copy, because transparent pixels are rewritten below and the caller's indices must stay as
    // they are.
    std::vector<uint8_t> pixels = indices;
    size_t entries = palette.size();
    // This runs before the transparent remap, so even a pixel that will become transparent must
    // hold a value inside the palette.
    for (uint8_t p : pixels)
        if (p >= entries) {
            error = "pixel value " + std::to_string(p) + " is outside the palette of " + std::to_string(entries) +
                    " colours";
            return false;
        }
    bool anyClear = false;
    for (size_t i = 0; pTransparent && i < area; ++i)
        anyClear = anyClear || (*pTransparent)[i];
    if (anyClear) {
        // The transparent entry takes index `entries`, which must still fit in a byte. For
        // example, with 16 colours flagged pixels become 16, colormap_entries becomes 17, and
        // entry 16 keeps its zero-filled RGBA 0,0,0,0.
        if (entries == 256) {
            error = "no palette entry left for transparent pixels (the palette has 256 colours)";
            return false;
        }
        for (size_t i = 0; i < area; ++i)
            if ((*pTransparent)[i])
                pixels[i] = uint8_t(entries);
        ++entries;  // colormap entry `entries - 1` is all zero: transparent
    }
    png_image png;
    memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(width);
    png.height = png_uint_32(height);
    png.format = PNG_FORMAT_RGBA_COLORMAP;
    png.colormap_entries = png_uint_32(entries);
    if (!png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), 0, colormap.data())) {
        error = "cannot write '" + path + "': " + png.message;
        return false;
    }
    return true;
}

// Little-endian 32-bit read; the caller must ensure bytes at..at+3 exist.
static uint32_t Le32(const VyrBytes& b, size_t at)
{
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

// The 54-byte minimum covers the 14-byte file header plus a 40-byte info header, so every field
// read from offsets 10 through 49 is in range. The size and bounds checks below run before any
// pixel byte is copied.
bool VyrReadBmp8(const VyrBytes& file, int& width, int& height, std::vector<uint8_t>& indices,
                 std::vector<VyrRgbColor>& palette, std::string& error)
{
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') {
        error = "not a BMP file image";
        return false;
    }
    const uint32_t pixelOffset = Le32(file, 10);
    const uint32_t headerSize = Le32(file, 14);
    const int32_t w = int32_t(Le32(file, 18));
    const int32_t h = int32_t(Le32(file, 22));
    const uint16_t bits = uint16_t(file[28] | (file[29] << 8));
    const uint32_t compression = Le32(file, 30);
    uint32_t colors = Le32(file, 46);
    if (headerSize < 40 || bits != 8 || compression != 0) {
        error = "only uncompressed 8-bit BMP images are supported";
        return false;
    }
    // INT32_MIN is rejected because negating it for a top-down height would overflow.
    if (w <= 0 || h == 0 || h == INT32_MIN || w > VyrBitmap::MAX_SIZE || (h < 0 ? -h : h) > VyrBitmap::MAX_SIZE) {
        error = "BMP image has an invalid size";
        return false;
    }
    // A count of 0 means the full 256 entries of an 8-bit table.
    if (colors == 0)
        colors = 256;
    // The colour table follows the info header, which may be longer than 40 bytes. The sums are
    // done in 64 bits so that a huge headerSize cannot wrap.
    const uint64_t tableStart = 14 + uint64_t(headerSize);
    if (colors > 256 || tableStart + 4 * uint64_t(colors) > file.size()) {
        error = "BMP colour table is damaged";
        return false;
    }
    const bool topDown = h < 0;
    width = w;
    height = topDown ? -h : h;
    // Rows are padded to a multiple of 4 bytes; width 5 gives a stride of 8.
    const uint64_t stride = (uint64_t(width) + 3) & ~uint64_t(3);
    // Every stored row must lie inside the file, and the pixel data may not start inside the
    // colour table. Example: width 5, height 3 needs 24 bytes from pixelOffset.
    if (uint64_t(pixelOffset) + stride * uint64_t(height) > file.size() || pixelOffset < tableStart + 4 * colors) {
        error = "BMP pixel data is cut short";
        return false;
    }
    palette.resize(colors);
    for (uint32_t i = 0; i < colors; ++i) {
        const size_t at = size_t(tableStart) + 4 * i;
        // BMP table entries are stored blue, green, red, reserved.
        palette[i] = VyrRgbColor{file[at + 2], file[at + 1], file[at], 0};
    }
    indices.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        // A bottom-up file stores the lowest picture row first, so output row y comes from stored
        // row height-1-y.
        const size_t row = size_t(topDown ? y : height - 1 - y);
        memcpy(&indices[size_t(y) * size_t(width)], &file[size_t(pixelOffset + row * stride)], size_t(width));
    }
    // The table may hold fewer than 256 colours, so each index is checked against its actual
    // length.
    for (uint8_t p : indices)
        if (p >= colors) {
            error = "BMP pixel value " + std::to_string(p) + " is outside its colour table";
            return false;
        }
    return true;
}
