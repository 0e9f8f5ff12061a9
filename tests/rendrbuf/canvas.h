// canvas.h -- test fixtures for the render buffer: a buffer with guard bytes on both sides
// that reads pixels by the memory layout rule (independently of the buffer's own addressing),
// a picture model with transparency, and builders for bitmap records (raw, key-colour RLE,
// transparency RLE) and bitmap fonts. Builds on vyrraster and GoogleTest.
#ifndef VYR_TESTS_RENDRBUF_CANVAS_H
#define VYR_TESTS_RENDRBUF_CANVAS_H

#include "vyrraster/bitmap/bitmap.h"
#include "vyrraster/rendrbuf/rendrbuf.h"

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

// A buffer of w x h over memory with 64 guard bytes before and after.
class Canvas {
public:
    enum { GUARD = 64, GUARD_BYTE = 0xA5, PAPER = 7 };
    Canvas(int w, int h, int invert, int pitch = 0) : m_W(w), m_H(h), m_Invert(invert)
    {
        m_Pitch = pitch ? pitch : w;
        m_Memory.assign(size_t(GUARD * 2 + m_Pitch * h), GUARD_BYTE);
        Buffer.Create(Data(), w, h, m_Pitch * h, pitch, invert);
        memset(Data(), PAPER, size_t(m_Pitch * h));
    }
    unsigned char* Data() { return m_Memory.data() + GUARD; }
    int W() const { return m_W; }
    int H() const { return m_H; }
    // Picture pixel (x, y) by the memory rule: rows bottom-up unless inverted.
    int At(int x, int y) const
    {
        int row = m_Invert ? y : m_H - 1 - y;
        return m_Memory[size_t(GUARD + row * m_Pitch + x)];
    }
    bool GuardsIntact() const
    {
        for (int i = 0; i < GUARD; i++)
            if (m_Memory[size_t(i)] != GUARD_BYTE || m_Memory[m_Memory.size() - 1 - size_t(i)] != GUARD_BYTE)
                return false;
        return true;
    }
    // The picture as text, one line per row ('.' for paper, else a letter per colour), for
    // readable failure messages.
    std::string Picture() const
    {
        std::string s;
        for (int y = 0; y < m_H; y++) {
            for (int x = 0; x < m_W; x++) {
                int v = At(x, y);
                s += v == PAPER ? '.' : char('a' + v % 26);
            }
            s += '\n';
        }
        return s;
    }
    VyrRenderBuffer Buffer;

private:
    int m_W, m_H, m_Pitch, m_Invert;
    std::vector<unsigned char> m_Memory;
};

// A picture from the top row down; -1 is a transparent pixel.
struct Picture {
    int W = 0, H = 0;
    std::vector<int> Pixels;
    int At(int x, int y) const { return Pixels[size_t(y * W + x)]; }
};

inline void PutLE(std::vector<uint8_t>& b, size_t at, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

enum BitmapEncoding { ENCODE_RAW, ENCODE_KEY_RLE, ENCODE_TRANSPARENT_RLE };

// A bitmap record for the picture; transparent pixels become the key colour.
inline std::vector<uint8_t> MakeBitmap(const Picture& pic, BitmapEncoding encoding, int key, int flags = 0)
{
    std::vector<std::vector<uint8_t>> rows;  // stored rows, bottom-up
    for (int stored = 0; stored < pic.H; stored++) {
        int y = pic.H - 1 - stored;
        std::vector<uint8_t> row;
        if (encoding == ENCODE_RAW) {
            for (int x = 0; x < pic.W; x++)
                row.push_back(uint8_t(pic.At(x, y) < 0 ? key : pic.At(x, y)));
        } else if (encoding == ENCODE_KEY_RLE) {
            for (int x = 0; x < pic.W;) {
                int v = pic.At(x, y) < 0 ? key : pic.At(x, y);
                int n = 1;
                while (x + n < pic.W && n < 63 && (pic.At(x + n, y) < 0 ? key : pic.At(x + n, y)) == v)
                    n++;
                if (n == 1 && (v & 0xC0) != 0xC0) {
                    row.push_back(uint8_t(v));
                } else {
                    row.push_back(uint8_t(0xC0 | n));
                    row.push_back(uint8_t(v));
                }
                x += n;
            }
        } else {
            for (int x = 0; x < pic.W;) {
                bool clear = pic.At(x, y) < 0;
                int n = 1;
                while (x + n < pic.W && n < 127 && (pic.At(x + n, y) < 0) == clear)
                    n++;
                row.push_back(uint8_t((clear ? 0 : 0x80) | n));
                for (int i = 0; !clear && i < n; i++)
                    row.push_back(uint8_t(pic.At(x + i, y)));
                x += n;
            }
        }
        rows.push_back(row);
    }
    bool compressed = encoding != ENCODE_RAW;
    size_t rowTable = 36;
    size_t pixels = compressed ? rowTable + 4 * size_t(pic.H) : 36;
    std::vector<uint8_t> data;
    std::vector<uint32_t> ends;
    for (auto& r : rows) {
        data.insert(data.end(), r.begin(), r.end());
        ends.push_back(uint32_t(data.size()));
    }
    std::vector<uint8_t> b(pixels + data.size(), 0);
    memcpy(b.data(), "BMAP", 4);
    b[4] = 2;
    b[5] = uint8_t(flags | (encoding == ENCODE_KEY_RLE ? 1 : encoding == ENCODE_TRANSPARENT_RLE ? 2 : 0));
    PutLE(b, 6, uint32_t(key), 2);
    PutLE(b, 8, uint32_t(pic.W), 4);
    PutLE(b, 12, uint32_t(pic.H), 4);
    PutLE(b, 16, uint32_t(pixels), 4);
    PutLE(b, 24, compressed ? uint32_t(rowTable) : 0u, 4);
    PutLE(b, 32, uint32_t(data.size()), 4);
    for (size_t i = 0; compressed && i < ends.size(); i++)
        PutLE(b, rowTable + 4 * i, ends[i], 4);
    memcpy(b.data() + pixels, data.data(), data.size());
    return b;
}

inline VyrBitmap* AsBitmap(std::vector<uint8_t>& record) { return reinterpret_cast<VyrBitmap*>(record.data()); }

// A font of `count` glyphs from `first`; glyph i is widths[i] wide, its mask from masks[i]
// (rows from the top, '#' = ink, anything else = paper).
inline std::vector<uint8_t> MakeFont(int first, int height, const std::vector<std::string>& masks,
                                     const std::vector<int>& widths)
{
    int count = int(widths.size());
    std::vector<uint8_t> maskData;
    std::vector<uint8_t> b(size_t(24 + 8 * count), 0);
    memcpy(b.data(), "FONT", 4);
    PutLE(b, 4, uint32_t(first), 2);
    PutLE(b, 6, uint32_t(first + count - 1), 2);
    PutLE(b, 8, uint32_t(height), 4);
    PutLE(b, 12, 24, 4);
    PutLE(b, 16, uint32_t(24 + 8 * count), 4);
    for (int i = 0; i < count; i++) {
        PutLE(b, size_t(24 + 8 * i), uint32_t(first + i), 2);
        PutLE(b, size_t(24 + 8 * i + 2), uint32_t(widths[size_t(i)]), 2);
        PutLE(b, size_t(24 + 8 * i + 4), uint32_t(maskData.size()), 4);
        for (char c : masks[size_t(i)])
            maskData.push_back(c == '#' ? 0 : 1);
    }
    PutLE(b, 20, uint32_t(maskData.size()), 4);
    b.insert(b.end(), maskData.begin(), maskData.end());
    return b;
}

inline const VyrBitmapFont* AsFont(const std::vector<uint8_t>& record)
{
    return reinterpret_cast<const VyrBitmapFont*>(record.data());
}

#endif
