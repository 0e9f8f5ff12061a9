// genfirefly.cpp -- draws, synthesises and composes the source assets of the example game
// "Firefly Night": its colour list, its pictures as indexed PNG files, its sound effects as WAV
// files and its music as a standard MIDI file. Nothing is taken from elsewhere but the two
// bitmap fonts that `vyrasset font` made from the system's DejaVu font. The files it writes are
// the input of the ordinary tools (vyrasset palette/bitmap/wave/midi, vyrwad), run by pack.sh.
// Builds on the asset library's PNG writer and the raster library's bitmap-font record.
//
//   genfirefly OUTDIR SMALLFONT BIGFONT
#include "tools/assetlib/imagefile.h"
#include "vyrraster/bitmap/bitmap.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;

// --- the palette ---------------------------------------------------------------------------
// Entry 0 is the transparent key of every sprite; black for drawing is entry 1.
enum {
    KEY = 0,
    BLACK = 1,
    SKY = 2,    // 16 shades, the top of the night sky first
    HILL = 18,  // 6 shades of dark hills, the far ones first
    WHITE = 24,
    STAR1 = 25,
    STAR2 = 26,
    STAR3 = 27,
    BODY = 28,  // the firefly: body, head, wing, wing edge
    HEAD = 29,
    WING = 30,
    WINGEDGE = 31,
    GLOW = 32,  // 8 shades of firefly light, the brightest first
    LEAF = 40,  // 4 greens, the brightest first
    PANEL = 44, // 4 greys of the panel, the darkest first
    BUTTON = 48,  // 4 blues: edge, face, light face, highlight
    LIT = 52,     // the same for a button under the mouse
    PRESSED = 56, // the same for a pressed button
    GOLD = 60,
    RED = 61,
    DARKRED = 62,
    GREY = 63,
    COLOURS = 64
};

std::vector<VyrRgbColor> MakePalette()
{
    std::vector<VyrRgbColor> p(COLOURS);
    auto set = [&](int i, int r, int g, int b) { p[size_t(i)] = VyrRgbColor{uint8_t(r), uint8_t(g), uint8_t(b), 0}; };
    set(KEY, 0, 0, 0);
    set(BLACK, 0, 0, 0);
    for (int i = 0; i < 16; i++) {  // deep navy to a violet glow at the horizon
        double t = i / 15.0;
        set(SKY + i, int(6 + 58 * t), int(8 + 30 * t * t), int(34 + 62 * t));
    }
    for (int i = 0; i < 6; i++)
        set(HILL + i, 22 - 3 * i, 44 - 5 * i, 50 - 6 * i);
    set(WHITE, 255, 255, 255);
    set(STAR1, 214, 222, 255);
    set(STAR2, 150, 160, 214);
    set(STAR3, 96, 104, 160);
    set(BODY, 46, 34, 24);
    set(HEAD, 86, 60, 36);
    set(WING, 196, 228, 255);
    set(WINGEDGE, 120, 156, 204);
    const int glow[8][3] = {{255, 255, 214}, {246, 250, 150}, {226, 240, 96}, {194, 222, 64},
                            {156, 190, 48},  {116, 150, 44},  {80, 108, 42},  {52, 72, 46}};
    for (int i = 0; i < 8; i++)
        set(GLOW + i, glow[i][0], glow[i][1], glow[i][2]);
    set(LEAF + 0, 120, 200, 90);
    set(LEAF + 1, 70, 150, 60);
    set(LEAF + 2, 40, 100, 44);
    set(LEAF + 3, 24, 64, 34);
    set(PANEL + 0, 18, 18, 34);
    set(PANEL + 1, 34, 34, 60);
    set(PANEL + 2, 60, 60, 96);
    set(PANEL + 3, 104, 104, 150);
    set(BUTTON + 0, 16, 34, 80);
    set(BUTTON + 1, 44, 76, 150);
    set(BUTTON + 2, 70, 110, 196);
    set(BUTTON + 3, 130, 170, 236);
    set(LIT + 0, 24, 80, 120);
    set(LIT + 1, 56, 150, 200);
    set(LIT + 2, 100, 196, 236);
    set(LIT + 3, 190, 240, 255);
    set(PRESSED + 0, 110, 52, 16);
    set(PRESSED + 1, 212, 122, 38);
    set(PRESSED + 2, 242, 166, 66);
    set(PRESSED + 3, 255, 214, 130);
    set(GOLD, 255, 214, 90);
    set(RED, 222, 62, 62);
    set(DARKRED, 118, 20, 30);
    set(GREY, 220, 220, 232);
    return p;
}

// --- pictures ------------------------------------------------------------------------------
// A picture in palette indices with a transparency mask; every pixel starts transparent.
struct Canvas {
    int W, H;
    std::vector<uint8_t> Px, Clear;
    Canvas(int w, int h) : W(w), H(h), Px(size_t(w * h), KEY), Clear(size_t(w * h), 1) {}
    void Set(int x, int y, int c)
    {
        if (x < 0 || y < 0 || x >= W || y >= H)
            return;
        Px[size_t(y * W + x)] = uint8_t(c);
        Clear[size_t(y * W + x)] = 0;
    }
    bool IsSet(int x, int y) const { return x >= 0 && y >= 0 && x < W && y < H && !Clear[size_t(y * W + x)]; }
    void Rect(int x1, int y1, int x2, int y2, int c)  // x2, y2 excluded
    {
        for (int y = y1; y < y2; y++)
            for (int x = x1; x < x2; x++)
                Set(x, y, c);
    }
    void Ellipse(double cx, double cy, double rx, double ry, int c)
    {
        for (int y = int(floor(cy - ry)); y <= int(ceil(cy + ry)); y++)
            for (int x = int(floor(cx - rx)); x <= int(ceil(cx + rx)); x++) {
                double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                if (dx * dx + dy * dy <= 1.0)
                    Set(x, y, c);
            }
    }
};

// The 4x4 ordered-dither threshold of a pixel, 0 to 15/16.
double Bayer(int x, int y)
{
    static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return m[y & 3][x & 3] / 16.0;
}

// A small deterministic random sequence, the same on every machine.
struct Random {
    uint32_t State;
    explicit Random(uint32_t seed) : State(seed) {}
    uint32_t Next()
    {
        State = State * 1664525u + 1013904223u;
        return State >> 8;
    }
    int Below(int n) { return int(Next() % uint32_t(n)); }
};

struct Font {
    std::vector<uint8_t> Bytes;
    const VyrBitmapFont* Get() const { return reinterpret_cast<const VyrBitmapFont*>(Bytes.data()); }
};

bool LoadFont(const char* pPath, Font& font)
{
    FILE* f = fopen(pPath, "rb");
    if (!f) {
        fprintf(stderr, "genfirefly: cannot open the font '%s'\n", pPath);
        return false;
    }
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        font.Bytes.insert(font.Bytes.end(), buffer, buffer + n);
    fclose(f);
    if (font.Bytes.size() < VyrBitmapFont::HEADER_SIZE ||
        !VyrBitmapFont::IsValid(font.Get(), unsigned(font.Bytes.size()))) {
        fprintf(stderr, "genfirefly: '%s' is not a bitmap font record\n", pPath);
        return false;
    }
    return true;
}

int TextWidth(const Font& font, const std::string& text)
{
    int w = 0;
    for (char ch : text)
        w += font.Get()->GetGlyphWidth(ch);
    return w;
}

int TextHeight(const Font& font) { return font.Get()->GetHeight(); }

// Ink pixels of the text, the top-left corner at (x, y); a shadow colour draws one pixel down
// and right first.
void Text(Canvas& c, const Font& font, int x, int y, const std::string& text, int colour, int shadow = -1)
{
    const VyrBitmapFont* pFont = font.Get();
    for (int pass = shadow >= 0 ? 0 : 1; pass < 2; pass++) {
        int pen = x + (pass == 0 ? 1 : 0), top = y + (pass == 0 ? 1 : 0);
        for (char ch : text) {
            int w = pFont->GetGlyphWidth(ch);
            const uint8_t* pMask = pFont->GetGlyphMask(ch);
            for (int gy = 0; pMask && gy < pFont->GetHeight(); gy++)
                for (int gx = 0; gx < w; gx++)
                    if (pMask[gy * w + gx] == 0)
                        c.Set(pen + gx, top + gy, pass == 0 ? shadow : colour);
            pen += w;
        }
    }
}

void TextCentred(Canvas& c, const Font& font, int cx, int y, const std::string& text, int colour, int shadow = -1)
{
    Text(c, font, cx - TextWidth(font, text) / 2, y, text, colour, shadow);
}

// The night: a dithered sky, stars, the moon and two rows of hills, on the whole canvas.
void DrawNight(Canvas& c, uint32_t seed, int horizon)
{
    for (int y = 0; y < c.H; y++)
        for (int x = 0; x < c.W; x++) {
            double t = 15.0 * y / (horizon - 1);
            int i = std::min(15, int(t + Bayer(x, y)));
            c.Set(x, y, SKY + i);
        }
    Random r(seed);
    for (int i = 0; i < 70; i++) {
        int x = r.Below(c.W), y = r.Below(horizon - 30);
        int kind = r.Below(10);
        int colour = kind < 5 ? STAR3 : kind < 8 ? STAR2 : STAR1;
        c.Set(x, y, colour);
        if (kind == 9) {  // a bright one with a small cross
            c.Set(x, y, WHITE);
            c.Set(x - 1, y, STAR3);
            c.Set(x + 1, y, STAR3);
            c.Set(x, y - 1, STAR3);
            c.Set(x, y + 1, STAR3);
        }
    }
    // The moon, with a soft rim and two craters.
    const double mx = c.W - 34, my = 46, mr = 13;
    for (int y = int(my - mr - 3); y <= int(my + mr + 3); y++)
        for (int x = int(mx - mr - 3); x <= int(mx + mr + 3); x++) {
            double d = hypot(x + 0.5 - mx, y + 0.5 - my);
            if (d <= mr)
                c.Set(x, y, d > mr - 1.2 ? STAR1 : GREY);
            else if (d <= mr + 2.5 && Bayer(x, y) < 0.5)
                c.Set(x, y, STAR3);
        }
    c.Ellipse(mx - 4, my - 3, 3.2, 2.6, STAR1);
    c.Ellipse(mx + 5, my + 5, 2.2, 1.8, STAR1);
    // Far hills, then near hills, each a sum of slow waves.
    for (int layer = 0; layer < 2; layer++)
        for (int x = 0; x < c.W; x++) {
            double top = layer == 0 ? horizon - 34 + 10 * sin(x * 0.021 + 1.3) + 6 * sin(x * 0.057)
                                    : horizon - 16 + 8 * sin(x * 0.034 + 4.0) + 4 * sin(x * 0.091 + 0.5);
            for (int y = int(top); y < horizon; y++) {
                int shade = layer == 0 ? HILL + std::min(2, (y - int(top)) / 8) : HILL + 3 + std::min(2, (y - int(top)) / 6);
                c.Set(x, y, shade);
            }
        }
    // Grass blades along the near hills.
    Random g(seed ^ 0x5A5Au);
    for (int i = 0; i < 90; i++) {
        int x = g.Below(c.W), h = 2 + g.Below(4);
        int base = horizon - 1 - g.Below(6);
        for (int k = 0; k < h; k++)
            c.Set(x + (k == h - 1 ? g.Below(3) - 1 : 0), base - k, LEAF + 2 + (k & 1));
    }
}

// The panel under the play field.
void DrawPanel(Canvas& c, int top)
{
    c.Rect(0, top, c.W, c.H, PANEL + 1);
    c.Rect(0, top, c.W, top + 1, PANEL + 3);
    c.Rect(0, top + 1, c.W, top + 2, PANEL + 2);
    c.Rect(0, c.H - 1, c.W, c.H, PANEL + 0);
}

// A button face of the colour group `base` (edge, face, light face, highlight), label centred.
Canvas Button(const Font& font, int w, int h, const std::string& label, int base, bool pressed)
{
    Canvas c(w, h);
    c.Rect(1, 0, w - 1, h, base + 0);
    c.Rect(0, 1, w, h - 1, base + 0);
    c.Rect(1, 1, w - 1, h - 1, base + 1);
    for (int y = 2; y < h / 2; y++)  // the lit upper half, dithered into the face
        for (int x = 2; x < w - 2; x++)
            if (Bayer(x, y) < 1.0 - double(y) / (h / 2))
                c.Set(x, y, base + 2);
    c.Rect(2, pressed ? h - 2 : 1, w - 2, pressed ? h - 1 : 2, base + 3);
    int ty = (h - TextHeight(font)) / 2 + (pressed ? 1 : 0);
    TextCentred(c, font, w / 2, ty, label, WHITE, base + 0);
    return c;
}

// One picture of the firefly, 32 x 32 with its light at the centre. wing: -1 up, 0 level,
// 1 down. halo: how far the light reaches; bright: the light is turned up.
Canvas Firefly(int wing, double halo, bool bright)
{
    Canvas c(32, 32);
    const double lx = 16, ly = 18;  // the light
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            double d = hypot(x + 0.5 - lx, y + 0.5 - ly);
            if (d > halo || d < 4)
                continue;
            double t = (d - 4) / (halo - 4);            // 0 at the light, 1 at the rim
            if (Bayer(x, y) < (1.0 - t) * (bright ? 0.9 : 0.6))  // sparser towards the rim
                c.Set(x, y, GLOW + std::min(7, 3 + int(t * 5) - (bright ? 2 : 0)));
        }
    // Wings behind the body.
    double wy = 11 + 3 * wing;
    for (int side = -1; side <= 1; side += 2) {
        c.Ellipse(16 + side * 6, wy, 5.5, 3.2, WINGEDGE);
        c.Ellipse(16 + side * 6, wy, 4.3, 2.2, WING);
    }
    c.Ellipse(16, 12, 3, 5, BODY);
    c.Ellipse(16, 6.5, 2.2, 2.2, HEAD);
    c.Set(15, 4, BODY);  // feelers
    c.Set(14, 3, BODY);
    c.Set(17, 4, BODY);
    c.Set(18, 3, BODY);
    // The glowing tail, brightest in the middle.
    for (int y = 13; y < 23; y++)
        for (int x = 11; x < 21; x++) {
            double d = hypot((x + 0.5 - lx) / 4.2, (y + 0.5 - ly) / 4.6);
            if (d <= 1.0)
                c.Set(x, y, GLOW + std::min(7, int(d * (bright ? 3 : 4))));
        }
    return c;
}

// One picture of the sparkle shown when a firefly is caught: rays and dots at radius r.
Canvas Sparkle(double r, int colour)
{
    Canvas c(32, 32);
    for (int ray = 0; ray < 8; ray++) {
        double a = ray * kPi / 4 + (r > 8 ? kPi / 8 : 0);
        for (double s = r - 3; s <= r; s += 0.5)
            c.Set(int(16 + s * cos(a)), int(16 + s * sin(a)), ray % 2 ? colour : WHITE);
        c.Set(int(16 + (r + 2) * cos(a + 0.2)), int(16 + (r + 2) * sin(a + 0.2)), GLOW + 1);
    }
    if (r < 10)
        c.Ellipse(16, 16, 10 - r, 10 - r, r < 5 ? WHITE : GLOW + 1);
    return c;
}

// A rounded panel with a border, for messages over the field.
Canvas Banner(const Font& big, const Font& small, int w, int h, const std::string& title, const std::string& line,
              int titleColour)
{
    Canvas c(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            bool corner = (x < 3 || x >= w - 3) && (y < 3 || y >= h - 3) &&
                          hypot(x < 3 ? 3 - x : x - (w - 4), y < 3 ? 3 - y : y - (h - 4)) > 3;
            if (corner)
                continue;
            bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            c.Set(x, y, edge ? GOLD : PANEL + (Bayer(x, y) < 0.5 ? 0 : 1));
        }
    int top = line.empty() ? (h - TextHeight(big)) / 2 : 6;
    TextCentred(c, big, w / 2, top, title, titleColour, BLACK);
    if (!line.empty())
        TextCentred(c, small, w / 2, h - TextHeight(small) - 6, line, GREY, BLACK);
    return c;
}

bool SavePng(const std::string& path, const Canvas& c, const std::vector<VyrRgbColor>& palette)
{
    std::string error;
    if (!VyrWritePngIndexed(path, c.W, c.H, c.Px, palette, &c.Clear, error)) {
        fprintf(stderr, "genfirefly: %s\n", error.c_str());
        return false;
    }
    return true;
}

// --- sounds --------------------------------------------------------------------------------
const int kRate = 22050;

struct Wave {
    std::vector<double> S;
    void Tone(double start, double length, double f0, double f1, double volume, double decay, bool square = false)
    {
        size_t from = size_t(start * kRate), n = size_t(length * kRate);
        if (S.size() < from + n)
            S.resize(from + n, 0.0);
        double phase = 0;
        for (size_t i = 0; i < n; i++) {
            double t = double(i) / kRate;
            double f = f0 + (f1 - f0) * t / length;
            phase += 2 * kPi * f / kRate;
            double v = square ? (sin(phase) >= 0 ? 0.6 : -0.6) : sin(phase) + 0.25 * sin(2 * phase);
            double attack = std::min(1.0, t / 0.004);
            double release = std::min(1.0, (length - t) / 0.01);
            S[from + i] += volume * v * attack * release * exp(-decay * t);
        }
    }
};

bool SaveWav(const std::string& path, const Wave& w)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "genfirefly: cannot write '%s'\n", path.c_str());
        return false;
    }
    auto u32 = [&](uint32_t v) { uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; fwrite(b, 1, 4, f); };
    auto u16 = [&](uint16_t v) { uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)}; fwrite(b, 1, 2, f); };
    uint32_t bytes = uint32_t(w.S.size() * 2);
    fwrite("RIFF", 1, 4, f);
    u32(36 + bytes);
    fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    fwrite("data", 1, 4, f);
    u32(bytes);
    for (double v : w.S)
        u16(uint16_t(int16_t(std::max(-32767.0, std::min(32767.0, v * 32767.0)))));
    bool ok = fclose(f) == 0;
    if (!ok)
        fprintf(stderr, "genfirefly: cannot write '%s'\n", path.c_str());
    return ok;
}

// --- music ---------------------------------------------------------------------------------
// A standard MIDI file of format 1: a tempo track and one track per part, 480 ticks a quarter.
struct Track {
    struct Event {
        uint32_t Tick;
        int Order;  // note-offs before note-ons at the same tick
        std::vector<uint8_t> Bytes;
    };
    std::vector<Event> Events;
    void Add(uint32_t tick, int order, std::vector<uint8_t> bytes) { Events.push_back({tick, order, std::move(bytes)}); }
    void Note(int channel, uint32_t tick, uint32_t length, int key, int velocity)
    {
        Add(tick, 1, {uint8_t(0x90 | channel), uint8_t(key), uint8_t(velocity)});
        Add(tick + length, 0, {uint8_t(0x80 | channel), uint8_t(key), 0});
    }
    std::vector<uint8_t> Chunk(uint32_t end) const
    {
        std::vector<Event> e = Events;
        std::stable_sort(e.begin(), e.end(), [](const Event& a, const Event& b) {
            return a.Tick != b.Tick ? a.Tick < b.Tick : a.Order < b.Order;
        });
        std::vector<uint8_t> data;
        uint32_t now = 0;
        auto delta = [&](uint32_t d) {
            uint8_t v[5];
            int n = 0;
            v[n++] = uint8_t(d & 0x7F);
            while (d >>= 7)
                v[n++] = uint8_t(0x80 | (d & 0x7F));
            while (n)
                data.push_back(v[--n]);
        };
        for (const Event& ev : e) {
            delta(ev.Tick - now);
            now = ev.Tick;
            data.insert(data.end(), ev.Bytes.begin(), ev.Bytes.end());
        }
        delta(end - now);  // end of track exactly at the loop point
        data.insert(data.end(), {0xFF, 0x2F, 0x00});
        std::vector<uint8_t> chunk = {'M', 'T', 'r', 'k', uint8_t(data.size() >> 24), uint8_t(data.size() >> 16),
                                      uint8_t(data.size() >> 8), uint8_t(data.size())};
        chunk.insert(chunk.end(), data.begin(), data.end());
        return chunk;
    }
};

bool SaveMusic(const std::string& path)
{
    const uint32_t q = 480, e8 = q / 2, bar = 4 * q;
    Track tempo, melody, bass, pad, drums;
    tempo.Add(0, 0, {0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0});  // 600000 us a quarter: 100 beats a minute
    melody.Add(0, 0, {0xC0, 11});                           // vibraphone
    bass.Add(0, 0, {0xC1, 32});                             // acoustic bass
    pad.Add(0, 0, {0xC2, 89});                              // warm pad
    // Eight bars in A minor: Am F C G, twice, the second time with an answering tune.
    const int roots[8] = {45, 41, 48, 43, 45, 41, 48, 43};
    const int chords[4][3] = {{57, 60, 64}, {57, 60, 65}, {55, 60, 64}, {55, 59, 62}};
    // The tune: key and length in eighths per note (key 0 rests), eight eighths a bar.
    const int tune[][2] = {{69, 1}, {72, 1}, {76, 2}, {74, 1}, {72, 1}, {69, 2},   // Am
                           {69, 1}, {72, 1}, {77, 2}, {76, 1}, {72, 1}, {69, 2},   // F
                           {67, 1}, {72, 1}, {76, 2}, {79, 2}, {76, 2},            // C
                           {74, 2}, {71, 1}, {67, 1}, {74, 2}, {0, 2},             // G
                           {76, 2}, {81, 2}, {79, 1}, {76, 1}, {74, 2},            // Am
                           {72, 2}, {77, 2}, {76, 1}, {72, 1}, {69, 2},            // F
                           {76, 1}, {79, 1}, {76, 1}, {72, 1}, {74, 2}, {76, 2},   // C
                           {74, 2}, {71, 2}, {69, 4}};                            // G, home
    uint32_t t = 0;
    for (const auto& n : tune) {
        if (n[0])
            melody.Note(0, t, uint32_t(n[1]) * e8 - 20, n[0], 84);
        t += uint32_t(n[1]) * e8;
    }
    const uint32_t end = 8 * bar;
    if (t != end) {
        fprintf(stderr, "genfirefly: the tune is %u ticks long, not %u\n", t, end);
        return false;
    }
    for (int b = 0; b < 8; b++) {
        uint32_t s = uint32_t(b) * bar;
        const int* chord = chords[b % 4];
        for (int k = 0; k < 3; k++)
            pad.Note(2, s, bar - 10, chord[k], 40);
        bass.Note(1, s, q - 20, roots[b], 90);
        bass.Note(1, s + q, e8 - 10, roots[b], 70);
        bass.Note(1, s + 2 * q, q - 20, roots[b] + 7, 80);
        bass.Note(1, s + 3 * q, q - 20, roots[b] + 12, 74);
        for (int i = 0; i < 8; i++)
            drums.Note(9, s + uint32_t(i) * e8, 60, 42, i % 2 ? 24 : 38);  // closed hi-hat
        drums.Note(9, s, 120, 36, 64);                                      // kick on one and three
        drums.Note(9, s + 2 * q, 120, 36, 52);
    }
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 5, uint8_t(q >> 8), uint8_t(q)};
    for (const Track* pTrack : {&tempo, &melody, &bass, &pad, &drums}) {
        std::vector<uint8_t> chunk = pTrack->Chunk(end);
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    FILE* f = fopen(path.c_str(), "wb");
    bool ok = f && fwrite(file.data(), 1, file.size(), f) == file.size();
    if (f && fclose(f) != 0)
        ok = false;
    if (!ok)
        fprintf(stderr, "genfirefly: cannot write '%s'\n", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: genfirefly OUTDIR SMALLFONT BIGFONT\n"
                        "Writes the example game's palette.txt, png/*.png, wav/*.wav and music.mid into OUTDIR\n"
                        "(its png/ and wav/ folders must exist).\n");
        return 2;
    }
    const std::string out = argv[1];
    Font small, big;
    if (!LoadFont(argv[2], small) || !LoadFont(argv[3], big))
        return 1;
    std::vector<VyrRgbColor> palette = MakePalette();
    bool ok = true;

    // The colour list, for `vyrasset palette`.
    if (FILE* f = fopen((out + "/palette.txt").c_str(), "w")) {
        fprintf(f, "# The colours of Firefly Night, written by genfirefly\n");
        for (const VyrRgbColor& c : palette)
            fprintf(f, "%02x%02x%02x\n", c.m_Red, c.m_Green, c.m_Blue);
        ok = fclose(f) == 0 && ok;
    } else {
        ok = false;
    }
    auto png = [&](const std::string& name, const Canvas& c) { ok = SavePng(out + "/png/" + name + ".png", c, palette) && ok; };

    // Backgrounds: the title screen and the field with its panel.
    const int W = 320, H = 240, horizon = 204;
    {
        Canvas title(W, H);
        DrawNight(title, 7, horizon);
        DrawPanel(title, horizon);
        TextCentred(title, big, W / 2, 30, "FIREFLY NIGHT", GOLD, BLACK);
        TextCentred(title, small, W / 2, 60, "Catch the fireflies before the night is over.", GREY, BLACK);
        TextCentred(title, small, W / 2, 76, "Click a firefly to catch it. S saves, L loads,", STAR2, BLACK);
        TextCentred(title, small, W / 2, 90, "R starts again, Esc ends the night.", STAR2, BLACK);
        png("title", title);
        Canvas field(W, H);
        DrawNight(field, 7, horizon);
        DrawPanel(field, horizon);
        Text(field, small, 8, 6, "FIREFLY NIGHT", GOLD, BLACK);
        // The labels end where the overlay's digit objects begin (x 222 and 290).
        Text(field, small, 218 - TextWidth(small, "SCORE"), 6, "SCORE", GREY, BLACK);
        Text(field, small, 286 - TextWidth(small, "TIME"), 6, "TIME", GREY, BLACK);
        png("field", field);
    }
    // Buttons, each normal, lit and pressed.
    const char* labels[] = {"PLAY", "SAVE", "LOAD", "QUIT"};
    for (const char* pLabel : labels) {
        std::string name = pLabel;
        for (char& ch : name)
            ch = char(ch - 'A' + 'a');
        int w = name == "play" ? 88 : 64, h = name == "play" ? 26 : 22;
        png(name + "0", Button(small, w, h, pLabel, BUTTON, false));
        png(name + "1", Button(small, w, h, pLabel, LIT, false));
        png(name + "2", Button(small, w, h, pLabel, PRESSED, true));
    }
    // The firefly: four wing beats, two bright ones for the pointer, four sparkles when caught.
    const int wings[4] = {-1, 0, 1, 0};
    for (int i = 0; i < 4; i++)
        png("fly" + std::to_string(i), Firefly(wings[i], 9 + (i % 2), false));
    for (int i = 0; i < 2; i++)
        png("glow" + std::to_string(i), Firefly(i == 0 ? -1 : 1, 13 + i, true));
    const double radii[4] = {4, 8, 12, 15};
    const int sparkColours[4] = {WHITE, GLOW + 1, GLOW + 2, GLOW + 4};
    for (int i = 0; i < 4; i++)
        png("spark" + std::to_string(i), Sparkle(radii[i], sparkColours[i]));
    // Digits for the score and the clock, all of one width.
    int dw = 0;
    for (char ch = '0'; ch <= '9'; ch++)
        dw = std::max(dw, small.Get()->GetGlyphWidth(ch));
    for (char ch = '0'; ch <= '9'; ch++) {
        Canvas d(dw + 1, TextHeight(small) + 1);
        TextCentred(d, small, (dw + 1) / 2, 0, std::string(1, ch), GOLD, BLACK);
        png(std::string("digit") + ch, d);
    }
    png("timeup", Banner(big, small, 236, 58, "THE NIGHT IS OVER", "R plays again, Esc ends", GOLD));
    png("bye", Banner(big, small, 168, 40, "GOOD NIGHT!", "", GOLD));
    png("saved", Banner(small, small, 96, 22, "SAVED", "", LEAF));
    png("loaded", Banner(small, small, 96, 22, "LOADED", "", LIT + 2));
    png("nosave", Banner(small, small, 96, 22, "NO SAVE YET", "", RED));

    // Sound effects.
    struct Effect {
        const char* Name;
        Wave W;
    };
    std::vector<Effect> effects(8);
    effects[0].Name = "catch";  // three quick rising notes
    effects[0].W.Tone(0.00, 0.07, 880, 880, 0.45, 20);
    effects[0].W.Tone(0.06, 0.07, 1175, 1175, 0.45, 20);
    effects[0].W.Tone(0.12, 0.14, 1568, 1600, 0.45, 14);
    effects[1].Name = "miss";  // a soft low thump
    effects[1].W.Tone(0.00, 0.12, 180, 80, 0.55, 18);
    effects[2].Name = "hover";  // a tiny tick
    effects[2].W.Tone(0.00, 0.03, 2200, 2000, 0.18, 60);
    effects[3].Name = "click";
    effects[3].W.Tone(0.00, 0.05, 660, 620, 0.30, 30, true);
    effects[4].Name = "saved";  // up a fifth
    effects[4].W.Tone(0.00, 0.09, 523, 523, 0.4, 10);
    effects[4].W.Tone(0.09, 0.16, 784, 784, 0.4, 10);
    effects[5].Name = "loaded";  // down a fifth
    effects[5].W.Tone(0.00, 0.09, 784, 784, 0.4, 10);
    effects[5].W.Tone(0.09, 0.16, 523, 523, 0.4, 10);
    effects[6].Name = "over";  // four falling notes
    const double over[4] = {784, 659, 523, 392};
    for (int i = 0; i < 4; i++)
        effects[6].W.Tone(0.15 * i, i == 3 ? 0.5 : 0.16, over[i], over[i], 0.4, i == 3 ? 4 : 8);
    effects[7].Name = "bye";  // three soft notes down to the tonic
    const double bye[3] = {659, 587, 440};
    for (int i = 0; i < 3; i++)
        effects[7].W.Tone(0.18 * i, i == 2 ? 0.6 : 0.2, bye[i], bye[i], 0.3, i == 2 ? 3 : 6);
    for (const Effect& e : effects)
        ok = SaveWav(out + "/wav/" + e.Name + ".wav", e.W) && ok;
    ok = SaveMusic(out + "/music.mid") && ok;
    return ok ? 0 : 1;
}
