// vyrasset.cpp -- the asset converter's command line: parses the commands and options and hands
// the work to the converters of tools/assetlib and sound/sndutil.
#include "sound/sndutil/sndconv.h"
#include "tools/assetlib/animrec.h"
#include "tools/assetlib/convert.h"
#include "vyrcore/platform/platform.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

// Printed for --help. Most option ranges here match the bounds the handlers below pass to
// ParseInt, and the exit statuses match the returns of Usage (2) and Fail (1), so a change to one
// side should be made on the other too.
static const char* const kUsage =
    "usage: vyrasset COMMAND [options] INPUT OUTPUT\n"
    "\n"
    "commands:\n"
    "  palette INPUT OUTPUT     palette record (\"CMAP\") from a PNG (an indexed file's own\n"
    "                           colours, otherwise its colours reduced to at most --colors)\n"
    "                           or from a text file of colours (#rrggbb or r,g,b)\n"
    "      --colors N           most colours to keep, 1..256 (default 256)\n"
    "  bitmap INPUT.png OUTPUT  bitmap record (\"BMAP\") mapped onto a palette by closest colour\n"
    "      --palette FILE       the palette record to map onto (required)\n"
    "      --key N              transparent pixel value 0..255 (default 0); past the palette's\n"
    "                           colours it is never drawn as a colour; opaque\n"
    "                           pixels never take it unless --encoding alpha\n"
    "      --encoding E         none (default), key (key-colour RLE) or alpha (transparency RLE)\n"
    "      --alpha N            pixels with alpha below N are transparent (default 128)\n"
    "      --private            keep the picture's own colours as a private palette with a\n"
    "                           translation table onto --palette\n"
    "  font INPUT.ttf OUTPUT    bitmap font record from a TrueType font (ink = mask byte 0)\n"
    "      --size N             pixel size (default 16)\n"
    "      --first N --last N   character range, within 0..127 (default 32..126)\n"
    "  png INPUT OUTPUT.png     a bitmap record (with --palette FILE unless it has its own\n"
    "                           colours) or a screenshot BMP back to a PNG; transparent pixels\n"
    "                           become transparent\n"
    "  frametable SOURCE OUTPUT frame table record from its text description\n"
    "  overlay SOURCE OUTPUT    overlay record from its text description\n"
    "  dump FILE                a frame table, overlay, palette, bitmap or font record as\n"
    "                           text (frame tables and overlays in their source form)\n"
    "  wave INPUT.wav OUTPUT    a wave the engine plays (PCM, mono or stereo) from a WAV file\n"
    "                           of PCM (8 to 32 bits) or floating point, 1 to 8 channels\n"
    "      --rate N             output rate in Hz, 1000..192000 (default: the file's own)\n"
    "      --bits N             8 or 16 (default 16)\n"
    "      --channels N         1 or 2 (default: the file's own, more become 2)\n"
    "  midi INPUT.mid OUTPUT    a MIDI stream (\"MIDS\") from a standard MIDI file, format 0 or 1\n"
    "  compare EXPECTED ACTUAL  compares two pictures (PNG files or screenshot BMPs) pixel by\n"
    "                           pixel; exit status 1 when they differ, saying where\n"
    "      --diff FILE.png      on a difference, write a picture of it: the expected picture\n"
    "                           in dim grey, every differing pixel in red\n"
    "\n"
    "Exit status: 0 on success, 1 on bad input, 2 on a bad command line.\n";

namespace {

// Filled by main. Positional holds the words after the command that are not options. Values maps
// an option name without its "--" to the argument that follows it; a repeated option keeps its
// last value. Flags is set only for --private. Handlers read Values and Flags with operator[],
// which inserts missing keys, so Args is passed by non-const reference.
struct Args {
    std::vector<std::string> Positional;
    std::map<std::string, std::string> Values;
    std::map<std::string, bool> Flags;
};

// Reports a command-line problem and returns exit status 2. Handlers return this result directly
// as the process status.
int Usage(const std::string& message)
{
    fprintf(stderr, "vyrasset: %s\n(vyrasset --help shows the commands)\n", message.c_str());
    return 2;
}

// Reports bad input or a failed read or write and returns exit status 1.
int Fail(const std::string& message)
{
    fprintf(stderr, "vyrasset: %s\n", message.c_str());
    return 1;
}

// strtol with base 0 also accepts hex and octal, so "0x10" gives 16 and "010" gives 8. The empty
// test is needed because strtol on "" stops at the terminator and would pass as 0. Trailing
// characters, ERANGE overflow and values outside lo..hi all fail. On failure, value is left
// untouched.
bool ParseInt(const std::string& text, int lo, int hi, int& value)
{
    if (text.empty())
        return false;
    char* pEnd = 0;
    errno = 0;
    long v = strtol(text.c_str(), &pEnd, 0);
    if (*pEnd || errno || v < lo || v > hi)
        return false;
    value = int(v);
    return true;
}

// Only the characters of s are lowered, so the suffix must be given in lowercase: "SHIP.PNG"
// matches ".png". The unsigned char cast keeps tolower defined for bytes above 127.
bool HasSuffix(const std::string& s, const char* suffix)
{
    size_t n = strlen(suffix);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (tolower((unsigned char)s[s.size() - n + i]) != suffix[i])
            return false;
    return true;
}

// Reads a palette record and checks it with the engine's own test.
bool LoadPalette(const std::string& path, VyrBytes& data, std::string& error)
{
    if (!VyrReadFile(path, data, error))
        return false;
    // The marker first, so that a file of another kind gets a plain answer.
    if (data.size() < VyrRgbPalette::HEADER_SIZE || memcmp(data.data(), "CMAP", 4) != 0 ||
        !VyrRgbPalette::IsValid(reinterpret_cast<VyrRgbPalette*>(data.data()), unsigned(data.size()))) {
        // Callers cast data.data() to VyrRgbPalette after a true return, which is safe only
        // because of the size, marker and IsValid checks above.
        error = "'" + path + "' is not a valid palette record";
        return false;
    }
    return true;
}

// Picks the input kind by its suffix. A .png is reduced to at most maxColors by
// VyrPaletteFromImage. Any other file is parsed as a colour list, and a list longer than maxColors
// fails rather than being reduced. For example, --colors 16 with a 20-colour text file is an
// error, while a PNG would be reduced.
int Palette(Args& a)
{
    int maxColors = 256;
    if (a.Values.count("colors") && !ParseInt(a.Values["colors"], 1, 256, maxColors))
        return Usage("--colors takes a number from 1 to 256");
    std::string error;
    std::vector<VyrRgbColor> colors;
    // main has already checked that there are exactly two positionals, so both indices are in
    // range here.
    const std::string& in = a.Positional[0];
    VyrImage image;
    if (HasSuffix(in, ".png")) {
        if (!VyrReadPng(in, image, error) || !VyrPaletteFromImage(image, maxColors, colors, error))
            return Fail(error);
    } else {
        VyrBytes text;
        if (!VyrReadFile(in, text, error))
            return Fail(error);
        if (!VyrPaletteFromText(std::string(text.begin(), text.end()), colors, error))
            return Fail(in + ": " + error);
        if (int(colors.size()) > maxColors)
            return Fail(in + ": the list has more than " + std::to_string(maxColors) + " colours");
    }
    if (!VyrWriteFile(a.Positional[1], VyrWritePalette(colors), error))
        return Fail(error);
    printf("%s: palette of %zu colours\n", a.Positional[1].c_str(), colors.size());
    return 0;
}

// Every option is checked before any file is read, so a bad command line returns 2 without
// touching the disk.
int Bitmap(Args& a)
{
    VyrBitmapOptions options;
    if (!a.Values.count("palette"))
        return Usage("bitmap needs --palette FILE");
    if (a.Values.count("key") && !ParseInt(a.Values["key"], 0, 255, options.KeyColor))
        return Usage("--key takes a palette index from 0 to 255");
    // Going by the usage text, pixels with alpha below N count as transparent. So 1 makes only
    // alpha 0 transparent, and 256 makes every pixel transparent.
    if (a.Values.count("alpha") && !ParseInt(a.Values["alpha"], 1, 256, options.AlphaThreshold))
        return Usage("--alpha takes a number from 1 to 256");
    // Without --encoding the plain-row encoding is used. The three names map one to one onto
    // enumVyrBitmapEncoding.
    std::string e = a.Values.count("encoding") ? a.Values["encoding"] : "none";
    if (e == "none")
        options.Encoding = VYR_ENCODING_NONE;
    else if (e == "key")
        options.Encoding = VYR_ENCODING_RLE_KEY;
    else if (e == "alpha")
        options.Encoding = VYR_ENCODING_RLE_TRANSPARENT;
    else
        return Usage("--encoding is none, key or alpha");
    // operator[] yields false when --private was not given.
    options.PrivatePalette = a.Flags["private"];
    std::string error;
    VyrBytes palette, record;
    VyrImage image;
    // Set by VyrBitmapFromImage to the number of opaque pixels moved off the key colour. It is
    // reported only when non-zero.
    int moved = 0;
    // The short-circuit order is palette, then PNG, then conversion, so error holds the message of
    // the first step that failed. The palette cast relies on LoadPalette's checks.
    if (!LoadPalette(a.Values["palette"], palette, error) || !VyrReadPng(a.Positional[0], image, error) ||
        !VyrBitmapFromImage(image, reinterpret_cast<const VyrRgbPalette*>(palette.data()), options, record, error,
                            &moved))
        return Fail(error);
    if (!VyrWriteFile(a.Positional[1], record, error))
        return Fail(error);
    printf("%s: %dx%d bitmap, %zu bytes\n", a.Positional[1].c_str(), image.Width, image.Height, record.size());
    if (moved)
        printf("%s: %d opaque pixel%s closest to the key colour %d took the next closest colour, so that keyed "
               "drawing keeps them\n",
               a.Positional[1].c_str(), moved, moved == 1 ? "" : "s", options.KeyColor);
    return 0;
}

int Font(Args& a)
{
    VyrFontOptions options;
    if (a.Values.count("size") && !ParseInt(a.Values["size"], 4, 512, options.PixelSize))
        return Usage("--size takes a pixel size from 4 to 512");
    if (a.Values.count("first") && !ParseInt(a.Values["first"], 0, 127, options.First))
        return Usage("--first takes a character code from 0 to 127");
    if (a.Values.count("last") && !ParseInt(a.Values["last"], 0, 127, options.Last))
        return Usage("--last takes a character code from 0 to 127");
    std::string error;
    VyrBytes record;
    // The file is written only after the conversion has succeeded.
    if (!VyrFontFromFile(a.Positional[0], options, record, error) || !VyrWriteFile(a.Positional[1], record, error))
        return Fail(error);
    // The header values are read back from the record, so the summary shows what was actually
    // written rather than the options asked for.
    const VyrBitmapFont* pFont = reinterpret_cast<const VyrBitmapFont*>(record.data());
    printf("%s: characters %d..%d, %d pixels high, %zu bytes\n", a.Positional[1].c_str(), pFont->GetFirstChar(),
           pFont->GetLastChar(), pFont->GetHeight(), record.size());
    return 0;
}

// The input kind is told by its leading bytes, not its name. "BMAP" is tested before "BM" because
// a bitmap record also starts with "BM"; swapping the tests would send records to the BMP reader.
int Png(Args& a)
{
    std::string error;
    VyrBytes data;
    const std::string& in = a.Positional[0];
    if (!VyrReadFile(in, data, error))
        return Fail(error);
    int width = 0, height = 0;
    std::vector<uint8_t> pixels, clear;
    std::vector<VyrRgbColor> colors;
    if (data.size() >= 4 && memcmp(data.data(), "BMAP", 4) == 0) {
        const VyrBitmap* pBitmap = reinterpret_cast<const VyrBitmap*>(data.data());
        // Sizes above 0x7FFFFFFF are rejected before the cast to unsigned, so the decoder is
        // always given the true length, which also fits in an int.
        if (data.size() > 0x7FFFFFFF || !VyrDecodeBitmap(pBitmap, unsigned(data.size()), pixels, clear))
            return Fail(in + ": damaged bitmap record");
        width = pBitmap->GetWidth();
        height = pBitmap->GetHeight();
        // A bitmap with a private palette uses its own colours and ignores --palette. Only a
        // bitmap without one requires that option.
        if (pBitmap->GetColorCount()) {
            colors.assign(pBitmap->GetColors(), pBitmap->GetColors() + pBitmap->GetColorCount());
        } else {
            if (!a.Values.count("palette"))
                return Usage("the bitmap has no colours of its own: give --palette FILE");
            VyrBytes palette;
            if (!LoadPalette(a.Values["palette"], palette, error))
                return Fail(error);
            const VyrRgbPalette* p = reinterpret_cast<const VyrRgbPalette*>(palette.data());
            colors.assign(p->GetRgbColors(), p->GetRgbColors() + p->GetColorCount());
        }
    } else if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') {
        if (!VyrReadBmp8(data, width, height, pixels, colors, error))
            return Fail(in + ": " + error);
    } else {
        return Fail(in + ": neither a bitmap record nor a BMP image");
    }
    // A zero width or height is refused before anything is written.
    if (width == 0 || height == 0)
        return Fail(in + ": the picture is empty");
    // Only the BMAP path fills clear. A BMP leaves it empty, so a null mask is passed and every
    // pixel comes out opaque.
    if (!VyrWritePngIndexed(a.Positional[1], width, height, pixels, colors, clear.empty() ? 0 : &clear, error))
        return Fail(error);
    printf("%s: %dx%d picture\n", a.Positional[1].c_str(), width, height);
    return 0;
}

// frametable / overlay SOURCE OUTPUT: text description to record.
int Animation(const std::string& command, Args& a)
{
    std::string error;
    VyrBytes text, record;
    const std::string& in = a.Positional[0];
    if (!VyrReadFile(in, text, error))
        return Fail(error);
    std::string source(text.begin(), text.end());
    // The number of states or objects, used only in the summary line.
    size_t count = 0;
    if (command == "frametable") {
        VyrFTblSource ftbl;
        if (!VyrParseFrameTable(source, in, ftbl, error))
            return Fail(error);
        record = VyrWriteFrameTable(ftbl);
        count = ftbl.States.size();
    } else {
        VyrOverlaySource ovl;
        if (!VyrParseOverlay(source, in, ovl, error))
            return Fail(error);
        record = VyrWriteOverlay(ovl);
        count = ovl.Objects.size();
    }
    if (!VyrWriteFile(a.Positional[1], record, error))
        return Fail(error);
    // command is either frametable or overlay here, so testing for "overlay" picks the wording.
    printf("%s: %s of %zu %s, %zu bytes\n", a.Positional[1].c_str(), command == "overlay" ? "overlay" : "frame table",
           count, command == "overlay" ? "objects" : "states", record.size());
    return 0;
}

// main has already checked that there is exactly one positional. VyrDumpRecord works out the
// record's kind from its bytes.
int Dump(Args& a)
{
    std::string error, text;
    VyrBytes data;
    if (!VyrReadFile(a.Positional[0], data, error))
        return Fail(error);
    if (!VyrDumpRecord(data, text, error))
        return Fail(a.Positional[0] + ": " + error);
    fputs(text.c_str(), stdout);
    return 0;
}

int Wave(Args& a)
{
    VyrWaveConvertOptions options;
    if (a.Values.count("rate") && !ParseInt(a.Values["rate"], 1000, 192000, options.m_Rate))
        return Usage("--rate takes a rate from 1000 to 192000 Hz");
    // The range 8..16 plus the multiple-of-8 test leaves only 8 and 16, so "12" is refused.
    if (a.Values.count("bits") && (!ParseInt(a.Values["bits"], 8, 16, options.m_Bits) || options.m_Bits % 8))
        return Usage("--bits is 8 or 16");
    if (a.Values.count("channels") && !ParseInt(a.Values["channels"], 1, 2, options.m_Channels))
        return Usage("--channels is 1 or 2");
    std::string error, image;
    VyrBytes data;
    VyrWaveConvertInfo info;
    const std::string& in = a.Positional[0];
    if (!VyrReadFile(in, data, error))
        return Fail(error);
    if (!VyrConvertWave(data.data(), data.size(), options, image, error, &info))
        return Fail(in + ": " + error);
    // A data chunk that claims more than the file holds is only a warning. The frames present are
    // written and the exit status stays 0.
    if (info.m_DataCut)
        fprintf(stderr, "vyrasset: warning: %s: the data chunk claims more than the file holds; the %u frames present "
                "were converted\n", in.c_str(), info.m_InFrames);
    // The converter's output is a std::string, which is copied into a byte vector for the write.
    if (!VyrWriteFile(a.Positional[1], VyrBytes(image.begin(), image.end()), error))
        return Fail(error);
    printf("%s: %d-bit %s %d Hz, %u frames (from %d-bit%s, %d channel%s, %d Hz)\n", a.Positional[1].c_str(),
           info.m_OutBits, info.m_OutChannels == 1 ? "mono" : "stereo", info.m_OutRate, info.m_OutFrames, info.m_InBits,
           info.m_InFloat ? " float" : "", info.m_InChannels, info.m_InChannels == 1 ? "" : "s", info.m_InRate);
    return 0;
}

int Midi(Args& a)
{
    std::string error, image;
    VyrBytes data;
    VyrMidiConvertInfo info;
    const std::string& in = a.Positional[0];
    if (!VyrReadFile(in, data, error))
        return Fail(error);
    if (!VyrConvertMidiFile(data.data(), data.size(), image, error, &info))
        return Fail(in + ": " + error);
    if (!VyrWriteFile(a.Positional[1], VyrBytes(image.begin(), image.end()), error))
        return Fail(error);
    // The division is printed in hex, with four digits.
    printf("%s: MIDI stream of %u events, %u ticks (format %d, %d track%s, division 0x%04X)\n",
           a.Positional[1].c_str(), info.m_Events, info.m_EndTick, info.m_Format, info.m_Tracks,
           info.m_Tracks == 1 ? "" : "s", info.m_Division);
    return 0;
}

// A PNG file or a screenshot BMP as RGBA; transparent pixels all read as 0, 0, 0, 0.
bool ReadPicture(const std::string& path, VyrImage& image, std::string& error)
{
    VyrBytes data;
    if (!VyrReadFile(path, data, error))
        return false;
    if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') {
        std::vector<uint8_t> indices;
        std::vector<VyrRgbColor> colors;
        // The BMP reader writes the width and height straight into image.
        if (!VyrReadBmp8(data, image.Width, image.Height, indices, colors, error)) {
            error = path + ": " + error;
            return false;
        }
        for (uint8_t i : indices) {
            // An index past the BMP's colour table reads as black.
            VyrRgbColor c = i < colors.size() ? colors[i] : VyrRgbColor{0, 0, 0, 0};
            // BMP pixels are always fully opaque.
            image.Rgba.insert(image.Rgba.end(), {c.m_Red, c.m_Green, c.m_Blue, 255});
        }
    } else if (!VyrReadPng(path, image, error)) {
        return false;
    }
    // Clearing the colour of every alpha-0 pixel makes two transparent pixels with different
    // hidden colours compare equal. The i + 3 bound skips a trailing partial pixel.
    for (size_t i = 0; i + 3 < image.Rgba.size(); i += 4)
        if (image.Rgba[i + 3] == 0)
            image.Rgba[i] = image.Rgba[i + 1] = image.Rgba[i + 2] = 0;
    return true;
}

// compare EXPECTED ACTUAL [--diff FILE]: exact colours, pixel by pixel.
int Compare(Args& a)
{
    std::string error;
    VyrImage expected, actual;
    if (!ReadPicture(a.Positional[0], expected, error) || !ReadPicture(a.Positional[1], actual, error))
        return Fail(error);
    // Pictures of different sizes are bad input (status 1), and no pixels are compared.
    if (expected.Width != actual.Width || expected.Height != actual.Height)
        return Fail(a.Positional[1] + " is " + std::to_string(actual.Width) + "x" + std::to_string(actual.Height) +
                    ", " + a.Positional[0] + " is " + std::to_string(expected.Width) + "x" +
                    std::to_string(expected.Height));
    const int w = expected.Width, h = expected.Height;
    long differ = 0;
    // The bounds start inverted (x1 = w, x2 = -1), so the first differing pixel sets all four of
    // them.
    int x1 = w, y1 = h, x2 = -1, y2 = -1;
    // One palette index per pixel for the diff picture: 0..31 for equal pixels, 32 for differing
    // ones.
    std::vector<uint8_t> diff(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t i = size_t(y) * size_t(w) + size_t(x);
            const uint8_t* e = &expected.Rgba[4 * i];
            if (memcmp(e, &actual.Rgba[4 * i], 4) == 0) {
                // Weights 2, 5 and 1 sum to 8 and are scaled by alpha. Opaque white gives 2040 *
                // 255 / 16320 = 31. Black and fully transparent pixels give 0, so the index never
                // passes 31.
                diff[i] = uint8_t((e[0] * 2 + e[1] * 5 + e[2]) * e[3] / (8 * 255 * 8));  // grey 0..31
                continue;
            }
            // Index 32 is the red entry added to the diff palette below.
            diff[i] = 32;
            differ++;
            x1 = std::min(x1, x);
            y1 = std::min(y1, y);
            x2 = std::max(x2, x);
            y2 = std::max(y2, y);
        }
    if (differ == 0) {
        printf("%s: the same %dx%d picture as %s\n", a.Positional[1].c_str(), w, h, a.Positional[0].c_str());
        return 0;
    }
    fprintf(stderr, "vyrasset: %s differs from %s in %ld of %ld pixels, within x %d..%d, y %d..%d\n",
            a.Positional[1].c_str(), a.Positional[0].c_str(), differ, long(w) * h, x1, x2, y1, y2);
    if (a.Values.count("diff")) {
        std::vector<VyrRgbColor> colors;
        // Indices 0..31 become greys from 24 to 117 (24 + 3 * 31), which keeps the expected
        // picture dim.
        for (int i = 0; i < 32; ++i)
            colors.push_back(VyrRgbColor{uint8_t(24 + 3 * i), uint8_t(24 + 3 * i), uint8_t(24 + 3 * i), 0});
        // Index 32 is red, for the differing pixels.
        colors.push_back(VyrRgbColor{255, 0, 0, 0});
        if (!VyrWritePngIndexed(a.Values["diff"], w, h, diff, colors, nullptr, error))
            return Fail(error);
        fprintf(stderr, "vyrasset: the difference is drawn in %s\n", a.Values["diff"].c_str());
    }
    // A difference always gives status 1, whether or not a diff picture was written.
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // A record that meets the file-size limit fails with a message, not a signal.
    VyrPlatformFailWritesPastSizeLimit();
    // No command at all is a command-line error (status 2).
    if (argc < 2)
        return Usage("no command given");
    const std::string command = argv[1];
    // Help is accepted in place of the command, and also as any later argument.
    if (command == "--help" || command == "-h" || command == "help") {
        fputs(kUsage, stdout);
        return 0;
    }
    // The options that take a value. "private" is the only flag. A new option must be added here,
    // or main rejects it as unknown. Options that do not belong to the command are accepted and
    // ignored.
    static const char* const kValueOptions[] = {"colors", "palette", "key", "encoding", "alpha", "size", "first", "last",
                                               "rate", "bits", "channels", "diff"};
    Args a;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            fputs(kUsage, stdout);
            return 0;
        }
        // The size test leaves a bare "--", and words with a single dash such as "-" or "-x", as
        // positionals.
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            std::string name = arg.substr(2);
            if (name == "private") {
                a.Flags[name] = true;
                continue;
            }
            bool known = false;
            for (const char* k : kValueOptions)
                known = known || name == k;
            if (!known)
                return Usage("unknown option '" + arg + "'");
            if (i + 1 >= argc)
                return Usage("option '" + arg + "' needs a value");
            // The next word is always taken as the value, even when it starts with "--":
            // "--palette --key" sets the palette to "--key".
            a.Values[name] = argv[++i];
            continue;
        }
        a.Positional.push_back(arg);
    }
    // dump is handled before the command list because it takes one positional, not two.
    if (command == "dump")
        return a.Positional.size() == 1 ? Dump(a) : Usage("dump takes one record file");
    // Options are parsed first, so an unknown option is reported before an unknown command.
    if (command != "palette" && command != "bitmap" && command != "font" && command != "png" &&
        command != "frametable" && command != "overlay" && command != "wave" && command != "midi" &&
        command != "compare")
        return Usage("unknown command '" + command + "'");
    if (a.Positional.size() != 2)
        return Usage(command == "compare" ? "compare takes two pictures" : command + " takes an input and an output file");
    if (command == "palette")
        return Palette(a);
    if (command == "bitmap")
        return Bitmap(a);
    if (command == "font")
        return Font(a);
    if (command == "frametable" || command == "overlay")
        return Animation(command, a);
    if (command == "wave")
        return Wave(a);
    if (command == "midi")
        return Midi(a);
    if (command == "compare")
        return Compare(a);
    // png is the only command left once the others have been tested.
    return Png(a);
}
