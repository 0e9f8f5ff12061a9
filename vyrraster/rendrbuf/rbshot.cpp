// rbshot.cpp -- VyrRenderBuffer::ScreenShot: the buffer (every divisor-th pixel) packed as an
// uncompressed 8-bit BMP file image with the buffer's palette, and the screenshot files that
// displays and the game host write from it. Builds on rendrbuf.h, the palette record of
// vyrraster/bitmap, the configuration (GamePath) and the path helpers of vyrcore.
//
// Layout: 14-byte file header ("BM", total size, two reserved zeros, pixel offset), 40-byte
// info header, one blue-green-red-0 entry per palette colour, then the rows bottom-up, each
// padded to a multiple of 4 bytes. Rows are always written bottom-up whatever the buffer's
// memory order, so the picture stands upright in any reader.
#include "vyrraster/rendrbuf/rendrbuf.h"

#include "vyrcore/environ/environ.h"
#include "vyrcore/error/report.h"
#include "vyrcore/utils/paths.h"
#include "vyrraster/bitmap/bitmap.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

void Put16(unsigned char*& p, unsigned int v)
{
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p += 2;
}

void Put32(unsigned char*& p, unsigned int v)
{
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
    p += 4;
}

}  // namespace

void* VyrRenderBuffer::ScreenShot(int& size, int divisor)
{
    size = 0;
    if (!m_pPalette || divisor < 1 || divisor > 5 || divisor == 3)
        return 0;
    if (!VYR_ASSERT(IsValid()) || !VyrRgbPalette::IsValid(m_pPalette))
        return 0;
    int colors = m_pPalette->GetColorCount();
    int width = m_SizeX / divisor;
    int height = m_SizeY / divisor;
    // A BMP without colour entries means "256 implied" to readers: not what we hold.
    if (colors == 0 || width == 0 || height == 0)
        return 0;
    int64_t stride = (int64_t(width) + 3) & ~int64_t(3);
    int64_t imageSize = stride * height;
    int64_t offset = 14 + 40 + 4 * int64_t(colors);
    int64_t total = offset + imageSize;
    if (total > INT_MAX)
        return 0;
    unsigned char* pImage = static_cast<unsigned char*>(calloc(1, size_t(total)));
    if (!pImage)
        return 0;

    unsigned char* p = pImage;
    *p++ = 'B';
    *p++ = 'M';
    Put32(p, unsigned(total));
    Put16(p, 0);
    Put16(p, 0);
    Put32(p, unsigned(offset));
    Put32(p, 40);
    Put32(p, unsigned(width));
    Put32(p, unsigned(height));
    Put16(p, 1);  // planes
    Put16(p, 8);  // bits per pixel
    Put32(p, 0);  // no compression
    Put32(p, unsigned(imageSize));
    Put32(p, 2953);  // pixels per metre (75 dpi)
    Put32(p, 2953);
    Put32(p, unsigned(colors));
    Put32(p, unsigned(colors));
    const VyrRgbColor* pColors = m_pPalette->GetRgbColors();
    for (int i = 0; i < colors; i++) {
        *p++ = pColors[i].m_Blue;
        *p++ = pColors[i].m_Green;
        *p++ = pColors[i].m_Red;
        *p++ = 0;
    }
    // BMP row 0 is the bottom picture row; picture row r shows buffer row r * divisor.
    for (int row = 0; row < height; row++) {
        const unsigned char* pSrc = Row((height - 1 - row) * divisor);
        unsigned char* pDest = pImage + offset + int64_t(row) * stride;
        for (int c = 0; c < width; c++)
            pDest[c] = pSrc[c * divisor];
    }
    size = int(total);
    return pImage;
}

// Writes the picture to pPath; with bExclusive the file must not exist yet (EEXIST then).
// 1 written, 0 failed (the file removed again), -1 the name is taken.
static int WriteImageFile(const void* pImage, int size, const char* pPath, bool bExclusive)
{
    FILE* f = fopen(pPath, bExclusive ? "wbx" : "wb");
    if (!f)
        return bExclusive && errno == EEXIST ? -1 : 0;
    bool bWritten = fwrite(pImage, 1, size_t(size), f) == size_t(size);
    if (fclose(f) != 0)
        bWritten = false;
    if (!bWritten)
        remove(pPath);
    return bWritten ? 1 : 0;
}

enumOK VyrRenderBuffer::WriteScreenShot(const char* pPath)
{
    if (!pPath)
        return NOT_OK;
    int size = 0;
    void* pImage = ScreenShot(size, 1);
    if (!VYR_ASSERT_MSG(pImage != nullptr, "Screenshot function failed in VyrRenderBuffer"))
        return NOT_OK;
    int written = WriteImageFile(pImage, size, pPath, false);
    free(pImage);
    if (written != 1) {
        VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_ERROR, "Cannot open screenshot file '%s' for writing", pPath);
        return NOT_OK;
    }
    return OK;
}

enumOK VyrRenderBuffer::WriteNextScreenShot(char* pChosen, int ChosenLen)
{
    if (pChosen && ChosenLen > 0)
        pChosen[0] = 0;
    int size = 0;
    void* pImage = ScreenShot(size, 1);
    if (!VYR_ASSERT_MSG(pImage != nullptr, "Screenshot function failed in VyrRenderBuffer"))
        return NOT_OK;
    VyrEnvironment* pEnv = VyrGetEnvironment();
    const char* pDir = pEnv ? pEnv->Search("GamePath", ".") : ".";
    char path[1024];
    path[0] = 0;
    int written = 0;
    // The first free number; the file is created exclusively, so no name is taken twice.
    for (int n = 1; n <= 9999; n++) {
        char name[32];
        snprintf(name, sizeof(name), "scrn%04d.bmp", n);
        if (!VyrMakeValidPathname(pDir, name, nullptr, path, int(sizeof(path))))
            break;
        written = WriteImageFile(pImage, size, path, true);
        if (written != -1)
            break;
    }
    free(pImage);
    if (written != 1) {
        VYR_REPORT(VYR_ERRORSOURCE_SYSTEM, VYR_ERRORLEVEL_ERROR, "Cannot open screenshot file '%s' for writing", path);
        return NOT_OK;
    }
    if (pChosen && ChosenLen > 0)
        snprintf(pChosen, size_t(ChosenLen), "%s", path);
    return OK;
}
