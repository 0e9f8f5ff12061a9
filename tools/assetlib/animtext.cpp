// animtext.cpp -- the readable text form of frame tables and overlays (parsed into the
// descriptions of animrec.h and printed from them), and the dump of every record the engine
// reads. Builds on animrec.h, records.h and the engine's own record checks.
//
// The text is line based; '#' starts a comment; words are separated by blanks; numbers are
// decimal or 0x-hexadecimal. Blocks (state, track, node, object) end with "end". The dump
// prints exactly what the parser reads, so dump -> compile gives the same bytes.
#include "tools/assetlib/animrec.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <sstream>

namespace {

// --- words of the text form --------------------------------------------------------------

struct Word {
    const char* Text;
    int Type;
};
// Type here is the track slot index that HasTrack and Track are indexed by, and it matches the
// order of kTrackTypes. "box" and "sound" also appear in kItemWords; the caller's context decides
// which table is searched.
const Word kTrackWords[] = {{"box", FTBL_TRACK_COLLISION_BOX}, {"shape", FTBL_TRACK_COLLISION_SHAPE},
                            {"sound", FTBL_TRACK_SOUND},       {"2d", FTBL_TRACK_2D},
                            {"3d", FTBL_TRACK_3D}};
// This is the item type each track slot gets by default. The printer compares a track's Type
// against it to decide whether "item N" must be printed.
const int kTrackTypes[FTBL_TRACK_MAX] = {FTBL_TYPE_TRACK_COLLISION_BOX, FTBL_TYPE_TRACK_COLLISION_SHAPE,
                                         FTBL_TYPE_TRACK_SOUND, FTBL_TYPE_TRACK_2D, FTBL_TYPE_TRACK_3D};
// Records below a track. Atoms take their fields on the line; nodes open a block.
const Word kItemWords[] = {
    {"box", FTBL_TYPE_ATOM_COLLISION_BOX},   {"mipmap", FTBL_TYPE_ATOM_MIPMAP},  {"sound", FTBL_TYPE_ATOM_SOUND},
    {"mux", FTBL_TYPE_MUX},                  {"mux1", FTBL_TYPE_MUX_2D_1_ASPECT}, {"mux6", FTBL_TYPE_MUX_2D_6_ASPECT},
    {"mux8", FTBL_TYPE_MUX_2D_8_ASPECT},     {"mux10", FTBL_TYPE_MUX_2D_10_ASPECT},
    {"mux16", FTBL_TYPE_MUX_2D_16_ASPECT},   {"mux26", FTBL_TYPE_MUX_2D_26_ASPECT},
    {"model", FTBL_TYPE_MUX_3D_SINGLERES_MODEL}, {"models", FTBL_TYPE_MUX_3D_MULTIRES_MODEL},
    {"voxel", FTBL_TYPE_MUX_3D_VOXEL},       {"film", FTBL_TYPE_FILM},           {"frame", FTBL_TYPE_FRAME},
    {"subframe", FTBL_TYPE_SUBFRAME},        {"track", FTBL_TYPE_TRACK},
};
// Only "orientation" has a word, and it maps to FTBL_SYNC_ORIENTATION_X. Every other sync value is
// printed and parsed as a number.
const Word kSyncWords[] = {{"unknown", FTBL_SYNC_UNKNOWN}, {"time", FTBL_SYNC_TIME},
                           {"position", FTBL_SYNC_POSITION}, {"orientation", FTBL_SYNC_ORIENTATION_X}};

// Does a linear search and returns the first matching word's type, or -1 when the text is not in
// the table.
template <size_t N>
int Find(const Word (&words)[N], const std::string& text)
{
    for (const Word& w : words)
        if (text == w.Text)
            return w.Type;
    return -1;
}

// Returns the first word with this type, or nullptr. KindName and the sync printer fall back to
// the number in that case.
template <size_t N>
const char* NameOf(const Word (&words)[N], int type)
{
    for (const Word& w : words)
        if (w.Type == type)
            return w.Text;
    return nullptr;
}

// --- reading lines -----------------------------------------------------------------------

class Lines {
public:
    // Only a reference to text is kept, so the text must outlive this Lines object.
    Lines(const std::string& text, const std::string& file) : m_Text(text), m_File(file) {}

    // The next line with words; false at the end of the text.
    bool Next()
    {
        // Reads one physical line per pass, and the last line may lack a '\n'. m_Line counts blank
        // and comment-only lines too, so error numbers match the file. Lines without words are
        // skipped.
        while (m_At < m_Text.size()) {
            size_t end = m_Text.find('\n', m_At);
            if (end == std::string::npos)
                end = m_Text.size();
            std::string line = m_Text.substr(m_At, end - m_At);
            m_At = end + 1;
            m_Line++;
            // On an unclosed quote this returns true with Words holding just "\"". Word0 therefore
            // stays valid, and every caller tests SplitFailed before anything else.
            if (!Split(line))
                return true;  // the error is reported by the caller through Words being empty
            if (!m_Words.empty())
                return true;
        }
        // At the end of the text Words is empty. Callers must not call Word0 after Next returns
        // false; VyrParseFrameTable's first test relies on || short-circuiting for this.
        m_Words.clear();
        return false;
    }
    const std::vector<std::string>& Words() const { return m_Words; }
    const std::string& Word0() const { return m_Words[0]; }
    size_t Count() const { return m_Words.size(); }

    // Always returns false, so callers can write "return in.Fail(...)" and "in.Count() == 1 ||
    // in.Fail(...)". The line number is the line most recently read.
    bool Fail(std::string& error, const std::string& message) const
    {
        error = m_File + ":" + std::to_string(m_Line) + ": " + message;
        return false;
    }
    // Word i as a number in [lo, hi].
    bool Number(size_t i, int64_t lo, int64_t hi, int64_t& value, std::string& error) const
    {
        if (i >= m_Words.size())
            return Fail(error, "'" + m_Words[0] + "' needs more values");
        const std::string& w = m_Words[i];
        char* pEnd = nullptr;
        errno = 0;
        long long v = strtoll(w.c_str(), &pEnd, 0);
        if (w.empty() || *pEnd || errno || v < lo || v > hi)
            return Fail(error, "'" + w + "' is not a number from " + std::to_string(lo) + " to " + std::to_string(hi));
        value = v;
        return true;
    }
    // Number has already limited the value to the target's range, so the cast cannot change it.
    bool U32(size_t i, uint32_t& v, std::string& error) const
    {
        int64_t x;
        if (!Number(i, 0, 0xFFFFFFFFll, x, error))
            return false;
        v = uint32_t(x);
        return true;
    }
    bool U16(size_t i, uint16_t& v, std::string& error) const
    {
        int64_t x;
        if (!Number(i, 0, 0xFFFF, x, error))
            return false;
        v = uint16_t(x);
        return true;
    }
    bool I32(size_t i, int32_t& v, std::string& error) const
    {
        int64_t x;
        if (!Number(i, INT32_MIN, INT32_MAX, x, error))
            return false;
        v = int32_t(x);
        return true;
    }
    // n counts the keyword itself, so Exactly(4) accepts three values and otherwise reports "takes
    // 3 values".
    bool Exactly(size_t n, std::string& error) const
    {
        if (m_Words.size() != n)
            return Fail(error, "'" + m_Words[0] + "' takes " + std::to_string(n - 1) + " value" + (n == 2 ? "" : "s"));
        return true;
    }
    bool SplitFailed() const { return m_bSplitFailed; }

private:
    // Words, with "quoted text" as one word (kept with its quotes); '#' outside quotes ends it.
    bool Split(const std::string& line)
    {
        m_Words.clear();
        m_bSplitFailed = false;
        size_t i = 0;
        while (i < line.size()) {
            char c = line[i];
            if (c == '#')
                break;
            if (c == ' ' || c == '\t' || c == '\r') {
                i++;
                continue;
            }
            size_t start = i;
            if (c == '"') {
                size_t close = line.find('"', i + 1);
                if (close == std::string::npos) {
                    m_bSplitFailed = true;
                    m_Words = {"\""};
                    return false;
                }
                i = close + 1;
            } else {
                while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#')
                    i++;
            }
            m_Words.push_back(line.substr(start, i - start));
        }
        return true;
    }

    // m_At is the offset of the next unread character. m_Line is 1-based once the first line has
    // been read.
    const std::string& m_Text;
    std::string m_File;
    size_t m_At = 0;
    int m_Line = 0;
    std::vector<std::string> m_Words;
    bool m_bSplitFailed = false;
};

// --- frame tables ------------------------------------------------------------------------

bool ParseItemBody(Lines& in, VyrFTblItem& node, std::string& error, int depth, size_t firstOption);

// One line below a track or node: an atom, or a node with its block.
bool ParseChild(Lines& in, VyrFTblItem& parent, std::string& error, int depth)
{
    // The kind word decides the child's type. Names that appear only in kTrackWords ("shape",
    // "2d", "3d") are refused here.
    int type = Find(kItemWords, in.Word0());
    if (type < 0)
        return in.Fail(error, "'" + in.Word0() + "' is not a record (mipmap, sound, box, mux6, mux8, mux10, frame, "
                                                 "subframe, ...)");
    // The first child fixes the node's ChildType, and every later child must match it. For
    // example, "frame" followed by "mipmap" under the same node fails here.
    if (!parent.Children.empty() && parent.ChildType != type)
        return in.Fail(error, "every record of a node is of one kind: this node holds " +
                                  std::string(VyrFTblTypeName(parent.ChildType)));
    // A node declared with "of KIND" but holding no children yet still refuses a child of another
    // kind.
    if (parent.Children.empty() && parent.ChildType != FTBL_TYPE_UNKNOWN && parent.ChildType != type)
        return in.Fail(error, "the node was declared to hold " + std::string(VyrFTblTypeName(parent.ChildType)));
    parent.ChildType = uint16_t(type);
    VyrFTblItem item;
    item.Type = uint16_t(type);
    // Atoms take exactly their field count. The one exception is a mipmap given three values: its
    // two reserved words stay 0, and the printer omits them again in that case.
    if (unsigned size = VyrFTblAtomSize(type)) {
        const size_t fields = size / 4;
        // Mipmaps may leave out their two reserved words.
        if (in.Count() != fields + 1 && !(type == FTBL_TYPE_ATOM_MIPMAP && in.Count() == 4))
            return in.Fail(error, "'" + in.Word0() + "' takes " + std::to_string(type == FTBL_TYPE_ATOM_MIPMAP ? 3 : fields) +
                                      " values");
        for (size_t i = 1; i < in.Count(); i++)
            if (!in.I32(i, item.Values[i - 1], error))
                return false;
    } else {
        // Tracks are at depth 0 and their direct records at depth 1. Only a node deeper than
        // FTBL_MAX_NODE_LEVELS is refused; an atom is never refused for depth.
        if (depth > FTBL_MAX_NODE_LEVELS)
            return in.Fail(error, "records nest more than " + std::to_string(FTBL_MAX_NODE_LEVELS) +
                                      " levels below their track");
        // firstOption 1 skips the kind word, so the options start right after it.
        if (!ParseItemBody(in, item, error, depth, 1))
            return false;
    }
    parent.Children.push_back(std::move(item));
    return true;
}

// The rest of a node's opening line ("item N", "of KIND") and its block up to "end".
bool ParseItemBody(Lines& in, VyrFTblItem& node, std::string& error, int depth, size_t firstOption)
{
    // ChildType is reset, so only an "of" option or the first child can set it. Options come in
    // pairs, and a trailing option without a value fails.
    node.ChildType = FTBL_TYPE_UNKNOWN;
    for (size_t i = firstOption; i < in.Count(); i += 2) {
        if (i + 1 >= in.Count())
            return in.Fail(error, "'" + in.Words()[i] + "' needs a value");
        if (in.Words()[i] == "item") {
            // "item N" overrides the node's own stored Type. The parent still lists the node under
            // its kind word, so the two can differ.
            if (!in.U16(i + 1, node.Type, error))
                return false;
        } else if (in.Words()[i] == "of") {
            // "of" takes a kind word or a raw number from 0 to 65535, so kinds without a word can
            // still be declared.
            int type = Find(kItemWords, in.Words()[i + 1]);
            int64_t n;
            if (type < 0) {
                if (!in.Number(i + 1, 0, 0xFFFF, n, error))
                    return false;
                type = int(n);
            }
            node.ChildType = uint16_t(type);
        } else {
            return in.Fail(error, "'" + in.Words()[i] + "' is not known here (item N, of KIND)");
        }
    }
    while (in.Next()) {
        if (in.SplitFailed())
            return in.Fail(error, "a quoted text is not closed");
        // "end" closes the block only when it stands alone; any other line is parsed as a child
        // one level deeper.
        if (in.Word0() == "end")
            return in.Count() == 1 || in.Fail(error, "'end' stands alone");
        if (!ParseChild(in, node, error, depth + 1))
            return false;
    }
    return in.Fail(error, "the text ends inside a block: 'end' is missing");
}

// "duration" and "next" are required before "end". A repeated line overwrites the earlier value.
// Sync defaults to FTBL_SYNC_TIME and Reserved to 0.
bool ParseState(Lines& in, VyrFTblStateSource& state, std::string& error)
{
    bool duration = false, next = false;
    while (in.Next()) {
        if (in.SplitFailed())
            return in.Fail(error, "a quoted text is not closed");
        const std::string& w = in.Word0();
        if (w == "end") {
            if (!duration || !next)
                return in.Fail(error, "a state needs its 'duration' and 'next'");
            return in.Count() == 1 || in.Fail(error, "'end' stands alone");
        }
        if (w == "duration") {
            if (!in.Exactly(2, error) || !in.U32(1, state.Duration, error))
                return false;
            duration = true;
        } else if (w == "next") {
            if (!in.Exactly(2, error) || !in.U32(1, state.NextState, error))
                return false;
            next = true;
        } else if (w == "reserved") {
            if (!in.Exactly(2, error) || !in.U16(1, state.Reserved, error))
                return false;
        } else if (w == "sync") {
            if (!in.Exactly(2, error))
                return false;
            int sync = Find(kSyncWords, in.Words()[1]);
            if (sync >= 0)
                state.SyncType = uint16_t(sync);
            else if (!in.U16(1, state.SyncType, error))
                return false;
        } else if (w == "track") {
            if (in.Count() < 2)
                return in.Fail(error, "'track' needs its kind (box, shape, sound, 2d, 3d)");
            int t = Find(kTrackWords, in.Words()[1]);
            if (t < 0)
                return in.Fail(error, "'" + in.Words()[1] + "' is not a track (box, shape, sound, 2d, 3d)");
            // A second track of the same kind is refused rather than merged.
            if (state.HasTrack[t])
                return in.Fail(error, "the state has a " + in.Words()[1] + " track already");
            // "track 2d [item N] [of KIND]": the words after the kind read as a node's.
            VyrFTblItem& track = state.Track[t];
            // The track starts with its slot's default type. ParseItemBody, with firstOption 2
            // skipping "track" and the kind, may then replace it through "item N".
            track.Type = uint16_t(kTrackTypes[t]);
            state.HasTrack[t] = true;
            if (!ParseItemBody(in, track, error, 0, 2))
                return false;
        } else {
            return in.Fail(error, "'" + w + "' is not known in a state (duration, next, sync, track, reserved, end)");
        }
    }
    return in.Fail(error, "the text ends inside a state: 'end' is missing");
}

}  // namespace

bool VyrParseFrameTable(const std::string& text, const std::string& fileName, VyrFTblSource& source,
                        std::string& error)
{
    // The source is reset first, so a failed parse never leaves fields from an earlier parse.
    source = VyrFTblSource();
    Lines in(text, fileName);
    // The first line with words must be exactly "frametable". Header lines may follow, but only
    // before the first state.
    if (!in.Next() || in.Word0() != "frametable" || in.Count() != 1)
        return in.Fail(error, "a frame table source begins with the line 'frametable'");
    while (in.Next()) {
        if (in.SplitFailed())
            return in.Fail(error, "a quoted text is not closed");
        const std::string& w = in.Word0();
        if (w == "state") {
            uint32_t index;
            if (!in.Exactly(2, error) || !in.U32(1, index, error))
                return false;
            // States must be given in ascending order, and gaps are filled with placeholders whose
            // Present is false. For example, "state 0" then "state 3" gives four entries, with
            // entries 1 and 2 absent; the writer leaves those offsets at 0.
            if (index < source.States.size())
                return in.Fail(error, "states are given in ascending order: state " + std::to_string(index) +
                                          " comes too late");
            if (index > 4095)
                return in.Fail(error, "at most 4096 states");
            while (source.States.size() < index) {
                source.States.push_back(VyrFTblStateSource());
                source.States.back().Present = false;
            }
            source.States.push_back(VyrFTblStateSource());
            if (!ParseState(in, source.States.back(), error))
                return false;
            continue;
        }
        if (!source.States.empty())
            return in.Fail(error, "'" + w + "' belongs before the first state");
        if (!in.Exactly(2, error))
            return false;
        bool ok;
        if (w == "version")
            ok = in.U16(1, source.Version, error);
        else if (w == "flags")
            ok = in.U16(1, source.Flags, error);
        else if (w == "id")
            ok = in.U32(1, source.InternalID, error);
        else if (w == "palette")
            ok = in.U32(1, source.PaletteID, error);
        else if (w == "bitmap")
            ok = in.U32(1, source.BitmapID, error);
        else if (w == "reserved")
            ok = in.U32(1, source.Reserved, error);
        else
            return in.Fail(error, "'" + w + "' is not known (id, palette, bitmap, flags, version, reserved, state)");
        if (!ok)
            return false;
    }
    // Next states are checked only after every state is read, because a state may name a later
    // one. Any failure is reported against the last line read.
    for (size_t s = 0; s < source.States.size(); s++)
        if (source.States[s].Present && (source.States[s].NextState >= source.States.size() ||
                                         !source.States[source.States[s].NextState].Present))
            return in.Fail(error, "state " + std::to_string(s) + " names a next state the table does not have");
    if (source.States.empty())
        return in.Fail(error, "the frame table has no state");
    return true;
}

// --- printing frame tables ---------------------------------------------------------------

namespace {

// Falls back to the decimal type number, which "of" accepts back as a number.
std::string KindName(int type)
{
    const char* p = NameOf(kItemWords, type);
    return p ? p : std::to_string(type);
}

void PrintItemBody(std::ostringstream& out, const VyrFTblItem& node, int indent)
{
    // "of KIND" is printed only for an empty node. A node with children gets its ChildType back
    // from its first child line when parsed.
    if (node.Children.empty() && node.ChildType != FTBL_TYPE_UNKNOWN)
        out << " of " << KindName(node.ChildType);
    out << "\n";
    // Children are indented two spaces deeper than the node's own "end".
    const std::string pad(size_t(indent) + 2, ' ');
    for (const VyrFTblItem& c : node.Children) {
        out << pad << KindName(node.ChildType);
        if (unsigned size = VyrFTblAtomSize(node.ChildType)) {
            unsigned fields = size / 4;
            // This mirrors the parser's three-value mipmap form, which leaves both reserved words
            // at zero.
            if (node.ChildType == FTBL_TYPE_ATOM_MIPMAP && c.Values[3] == 0 && c.Values[4] == 0)
                fields = 3;
            for (unsigned i = 0; i < fields; i++)
                out << " " << c.Values[i];
            out << "\n";
            continue;
        }
        // "item N" is printed only when the child's own type differs from the kind it is listed
        // under.
        if (c.Type != node.ChildType)
            out << " item " << c.Type;
        PrintItemBody(out, c, indent + 2);
    }
    out << std::string(size_t(indent), ' ') << "end\n";
}

// A record's item as a description: false for records the text form cannot hold.
bool ReadItem(const unsigned char* pItem, unsigned type, VyrFTblItem& item, std::string& error)
{
    // Atom bytes are copied straight into Values, up to its six words. ReadItem reads offsets and
    // counts without checks of its own; it is reached only from VyrReadFrameTable, after
    // VyrFrameTableValidate has accepted the record.
    item = VyrFTblItem();
    item.Type = uint16_t(type);
    if (unsigned size = VyrFTblAtomSize(int(type))) {
        memcpy(item.Values, pItem, size);
        return true;
    }
    const VyrFrameTableNode* pNode = reinterpret_cast<const VyrFrameTableNode*>(pItem);
    // A node's Type comes from its own header, not from the type passed in; this is what "item N"
    // keeps across a round trip.
    item.Type = pNode->m_ItemType;
    item.ChildType = pNode->m_ChildType;
    // A node with children of a kind that is neither an atom nor a named node type is refused,
    // because no child line could name that kind. An empty node of any kind is accepted.
    if (pNode->m_ChildCount && !VyrFTblAtomSize(pNode->m_ChildType) &&
        (!VyrFTblIsNodeType(pNode->m_ChildType) || !NameOf(kItemWords, pNode->m_ChildType))) {
        error = std::string("the table holds ") + VyrFTblTypeName(pNode->m_ChildType) +
                " records, which the text form does not describe";
        return false;
    }
    item.Children.resize(pNode->m_ChildCount);
    for (uint32_t i = 0; i < pNode->m_ChildCount; i++)
        if (!ReadItem(pNode->GetChild(i), pNode->m_ChildType, item.Children[i], error))
            return false;
    return true;
}

}  // namespace

// id, palette and bitmap are always printed. flags, version and reserved are printed only when
// they differ from the parser's defaults. Absent states are skipped, but each printed state keeps
// its index, so parsing recreates the gaps.
std::string VyrFrameTableText(const VyrFTblSource& source)
{
    std::ostringstream out;
    out << "frametable\n";
    out << "id " << source.InternalID << "\n";
    out << "palette " << source.PaletteID << "\n";
    out << "bitmap " << source.BitmapID << "\n";
    if (source.Flags)
        out << "flags " << source.Flags << "\n";
    if (source.Version != FTBL_VERSION)
        out << "version " << source.Version << "\n";
    if (source.Reserved)
        out << "reserved " << source.Reserved << "\n";
    for (size_t s = 0; s < source.States.size(); s++) {
        const VyrFTblStateSource& st = source.States[s];
        if (!st.Present)
            continue;
        out << "\nstate " << s << "\n";
        out << "  duration " << st.Duration << "\n";
        out << "  next " << st.NextState << "\n";
        const char* sync = NameOf(kSyncWords, st.SyncType);
        // Sync is printed only when it differs from the parser's default, FTBL_SYNC_TIME. It is
        // printed as a number when it has no word.
        if (st.SyncType != FTBL_SYNC_TIME)
            out << "  sync " << (sync ? sync : std::to_string(st.SyncType).c_str()) << "\n";
        if (st.Reserved)
            out << "  reserved " << st.Reserved << "\n";
        for (int t = 0; t < FTBL_TRACK_MAX; t++) {
            if (!st.HasTrack[t])
                continue;
            out << "  track " << NameOf(kTrackWords, t);
            if (st.Track[t].Type != kTrackTypes[t])
                out << " item " << st.Track[t].Type;
            // Indent 2 places the track's records at four spaces and its "end" at two.
            PrintItemBody(out, st.Track[t], 2);
        }
        out << "end\n";
    }
    return out.str();
}

bool VyrReadFrameTable(const VyrBytes& record, VyrFTblSource& source, std::string& error)
{
    source = VyrFTblSource();
    char why[160];
    // Records larger than 32 bits are refused first, because the validator takes an unsigned
    // length.
    if (record.size() > 0xFFFFFFFFu || !VyrFrameTableValidate(record.data(), unsigned(record.size()), why, int(sizeof(why)))) {
        error = std::string("damaged frame table: ") + (record.size() > 0xFFFFFFFFu ? "too large" : why);
        return false;
    }
    const VyrFrameTable* pRoot = reinterpret_cast<const VyrFrameTable*>(record.data());
    source.Reserved = pRoot->m_Reserved;
    source.Version = pRoot->m_VersionNumber;
    source.Flags = pRoot->m_Flags;
    source.InternalID = pRoot->m_InternalID;
    source.PaletteID = pRoot->m_DefaultPaletteID;
    source.BitmapID = pRoot->m_DefaultBitmapID;
    source.States.resize(pRoot->m_StateCount);
    for (uint32_t s = 0; s < pRoot->m_StateCount; s++) {
        VyrFTblStateSource& st = source.States[s];
        uint32_t offset = pRoot->GetStateOffsets()[s];
        // State offsets are absolute, and 0 means the state is absent. Track offsets below are
        // relative to the state.
        st.Present = offset != 0;
        if (!offset)
            continue;
        const VyrFrameTableState* pState = reinterpret_cast<const VyrFrameTableState*>(record.data() + offset);
        st.Duration = pState->m_Duration;
        st.NextState = pState->m_NextState;
        st.SyncType = pState->m_SyncType;
        st.Reserved = pState->m_Reserved;
        for (int t = 0; t < FTBL_TRACK_MAX; t++) {
            st.HasTrack[t] = pState->m_TrackOffset[t] != 0;
            if (st.HasTrack[t] &&
                !ReadItem(reinterpret_cast<const unsigned char*>(pState) + pState->m_TrackOffset[t], FTBL_TYPE_TRACK,
                          st.Track[t], error))
                return false;
        }
    }
    return true;
}

// --- overlays ----------------------------------------------------------------------------

namespace {

// "position" is required before "end". Every other object field keeps its default of zero when
// left out.
bool ParseObject(Lines& in, VyrOverlayObjectSource& obj, std::string& error)
{
    bool position = false;
    while (in.Next()) {
        if (in.SplitFailed())
            return in.Fail(error, "a quoted text is not closed");
        const std::string& w = in.Word0();
        bool ok = true;
        if (w == "end") {
            if (!position)
                return in.Fail(error, "an object needs its 'position'");
            return in.Count() == 1 || in.Fail(error, "'end' stands alone");
        } else if (w == "position") {
            ok = in.Exactly(4, error) && in.I32(1, obj.X, error) && in.I32(2, obj.Y, error) && in.I32(3, obj.Z, error);
            position = true;
        } else if (w == "frametable") {
            ok = in.Exactly(2, error) && in.U32(1, obj.FrameTableID, error);
        } else if (w == "flags") {
            ok = in.Exactly(2, error) && in.U32(1, obj.Flags, error);
        } else if (w == "states") {
            ok = in.Exactly(1 + VYR_OVERLAY_OBJECT_STATES, error);
            for (size_t i = 0; ok && i < VYR_OVERLAY_OBJECT_STATES; i++)
                ok = in.U32(i + 1, obj.StateMap[i], error);
        } else if (w == "params") {
            ok = in.Exactly(7, error);
            for (size_t i = 0; ok && i < 6; i++)
                ok = in.U32(i + 1, obj.Param[i], error);
        } else if (w == "params16") {
            ok = in.Exactly(7, error);
            for (size_t i = 0; ok && i < 6; i++)
                ok = in.U16(i + 1, obj.Param16[i], error);
        } else {
            return in.Fail(error, "'" + w + "' is not known in an object (position, frametable, states, flags, "
                                            "params, params16, end)");
        }
        if (!ok)
            return false;
    }
    return in.Fail(error, "the text ends inside an object: 'end' is missing");
}

// A name holding a double quote would end its quoted word early, and a byte below 32 could break
// the line. Bytes of 128 and above are allowed.
bool NameIsWritable(const std::string& name)
{
    for (char c : name)
        if (c == '"' || (unsigned char)c < 32)
            return false;
    return true;
}

}  // namespace

bool VyrParseOverlay(const std::string& text, const std::string& fileName, VyrOverlaySource& source,
                     std::string& error)
{
    // Every header line is optional and may be left at the VyrOverlaySource defaults, and zero
    // objects are allowed.
    source = VyrOverlaySource();
    Lines in(text, fileName);
    if (!in.Next() || in.Word0() != "overlay" || in.Count() != 1)
        return in.Fail(error, "an overlay source begins with the line 'overlay'");
    while (in.Next()) {
        if (in.SplitFailed())
            return in.Fail(error, "a quoted text is not closed");
        const std::string& w = in.Word0();
        bool ok = true;
        if (w == "object") {
            if (!in.Exactly(2, error))
                return false;
            std::string name = in.Words()[1];
            // Surrounding quotes are removed before the length check, and unquoted names are
            // accepted too. The duplicate check skips empty names, so several objects may have the
            // name "".
            if (name[0] == '"')
                name = name.substr(1, name.size() - 2);
            if (name.size() > VYR_OVERLAY_NAMELEN - 1)
                return in.Fail(error, "an object name has at most " + std::to_string(VYR_OVERLAY_NAMELEN - 1) +
                                          " characters");
            if (!NameIsWritable(name))
                return in.Fail(error, "an object name holds no control characters");
            for (const VyrOverlayObjectSource& o : source.Objects)
                if (o.Name == name && !name.empty())
                    return in.Fail(error, "there is an object '" + name + "' already");
            source.Objects.push_back(VyrOverlayObjectSource());
            source.Objects.back().Name = name;
            if (!ParseObject(in, source.Objects.back(), error))
                return false;
            continue;
        }
        if (!source.Objects.empty())
            return in.Fail(error, "'" + w + "' belongs before the first object");
        if (w == "window")
            ok = in.Exactly(3, error) && in.U32(1, source.WindowSizeX, error) && in.U32(2, source.WindowSizeY, error);
        else if (w == "area")
            ok = in.Exactly(3, error) && in.U32(1, source.AreaSizeX, error) && in.U32(2, source.AreaSizeY, error);
        else if (w == "reserved")
            ok = in.Exactly(2, error) && in.U16(1, source.Reserved, error);
        else {
            // Maps each remaining one-value header word to the field it fills.
            struct {
                const char* Word;
                uint32_t* pValue;
            } const fields[] = {{"script", &source.ScriptID}, {"palette", &source.PaletteID},
                                {"cursor", &source.CursorID}, {"font", &source.FontID},
                                {"flags", &source.DisplayFlags}, {"param1", &source.Param1},
                                {"param2", &source.Param2}};
            uint32_t* pValue = nullptr;
            for (const auto& f : fields)
                if (w == f.Word)
                    pValue = f.pValue;
            if (!pValue)
                return in.Fail(error, "'" + w + "' is not known (script, palette, cursor, font, window, area, flags, "
                                                "param1, param2, reserved, object)");
            ok = in.Exactly(2, error) && in.U32(1, *pValue, error);
        }
        if (!ok)
            return false;
    }
    return true;
}

// The header lines are always printed, and the flags are in hex, which the parser reads back
// through strtoll's 0x form. Names are always quoted, so blanks and '#' in a name survive.
// "states" is always printed; params, params16 and object flags are printed only when non-zero.
std::string VyrOverlayText(const VyrOverlaySource& source)
{
    std::ostringstream out;
    out << "overlay\n";
    out << "script " << source.ScriptID << "\n";
    out << "palette " << source.PaletteID << "\n";
    out << "cursor " << source.CursorID << "\n";
    out << "font " << source.FontID << "\n";
    out << "window " << source.WindowSizeX << " " << source.WindowSizeY << "\n";
    out << "area " << source.AreaSizeX << " " << source.AreaSizeY << "\n";
    out << "flags 0x" << std::hex << source.DisplayFlags << std::dec << "\n";
    if (source.Param1)
        out << "param1 " << source.Param1 << "\n";
    if (source.Param2)
        out << "param2 " << source.Param2 << "\n";
    if (source.Reserved)
        out << "reserved " << source.Reserved << "\n";
    for (const VyrOverlayObjectSource& o : source.Objects) {
        out << "\nobject \"" << o.Name << "\"\n";
        out << "  position " << o.X << " " << o.Y << " " << o.Z << "\n";
        out << "  frametable " << o.FrameTableID << "\n";
        out << "  states";
        for (uint32_t s : o.StateMap)
            out << " " << s;
        out << "\n";
        if (o.Flags)
            out << "  flags " << o.Flags << "\n";
        bool params = false, params16 = false;
        for (int i = 0; i < 6; i++) {
            params = params || o.Param[i];
            params16 = params16 || o.Param16[i];
        }
        if (params) {
            out << "  params";
            for (uint32_t p : o.Param)
                out << " " << p;
            out << "\n";
        }
        if (params16) {
            out << "  params16";
            for (uint16_t p : o.Param16)
                out << " " << p;
            out << "\n";
        }
        out << "end\n";
    }
    return out.str();
}

bool VyrReadOverlay(const VyrBytes& record, VyrOverlaySource& source, std::string& error)
{
    source = VyrOverlaySource();
    char why[160];
    if (!VyrOverlayValidate(record.data(), record.size(), 0, why, int(sizeof(why)))) {
        // When the validator's message contains " has ", only the text after it is kept.
        error = std::string("damaged overlay: ") + (strstr(why, " has ") ? strstr(why, " has ") + 5 : why);
        return false;
    }
    const VyrOverlayFileHeader* h = reinterpret_cast<const VyrOverlayFileHeader*>(record.data());
    source.Reserved = h->m_Reserved;
    source.Param1 = h->m_Param1;
    source.Param2 = h->m_Param2;
    source.PaletteID = h->m_PaletteID;
    source.ScriptID = h->m_ScriptID;
    source.CursorID = h->m_CursorID;
    source.FontID = h->m_FontID;
    source.WindowSizeX = h->m_WindowSizeX;
    source.WindowSizeY = h->m_WindowSizeY;
    source.AreaSizeX = h->m_AreaSizeX;
    source.AreaSizeY = h->m_AreaSizeY;
    source.DisplayFlags = h->m_DisplayFlags;
    // The object array follows the header directly.
    const VyrOverlayFileObject* pObjects = reinterpret_cast<const VyrOverlayFileObject*>(h + 1);
    for (uint32_t i = 0; i < h->m_ObjectCount; i++) {
        const VyrOverlayFileObject& r = pObjects[i];
        VyrOverlayObjectSource o;
        // The engine keeps at most 63 bytes of a name.
        o.Name.assign(r.m_Name, strnlen(r.m_Name, VYR_OVERLAY_NAMELEN - 1));
        if (!NameIsWritable(o.Name)) {
            error = "object " + std::to_string(i) + " has a name the text form cannot hold";
            return false;
        }
        o.X = r.m_X;
        o.Y = r.m_Y;
        o.Z = r.m_Z;
        memcpy(o.Param, r.m_Param, sizeof(o.Param));
        memcpy(o.Param16, r.m_Param16, sizeof(o.Param16));
        o.Flags = r.m_Flags;
        memcpy(o.StateMap, r.m_StateMap, sizeof(o.StateMap));
        o.FrameTableID = r.m_FrameTableID;
        source.Objects.push_back(o);
    }
    return true;
}

// --- the dump of any record --------------------------------------------------------------

namespace {

// Returns the low byte as two lowercase hex digits: 171 gives "ab".
std::string Hex2(unsigned v)
{
    static const char digits[] = "0123456789abcdef";
    return std::string(1, digits[(v >> 4) & 15]) + digits[v & 15];
}

std::string ColorText(const VyrRgbColor& c)
{
    return "#" + Hex2(c.m_Red) + Hex2(c.m_Green) + Hex2(c.m_Blue);
}

// Pixels are row-major, width × height. An empty clear vector means no pixel is transparent. The
// alpha flag is tested before the key flag, so a bitmap with both flags prints "alpha".
bool DumpBitmap(const VyrBytes& record, std::string& text, std::string& error)
{
    const VyrBitmap* p = reinterpret_cast<const VyrBitmap*>(record.data());
    std::vector<uint8_t> pixels, clear;
    if (record.size() > 0x7FFFFFFF || !VyrDecodeBitmap(p, unsigned(record.size()), pixels, clear)) {
        error = "damaged bitmap record";
        return false;
    }
    std::ostringstream out;
    out << "bitmap\nsize " << p->GetWidth() << " " << p->GetHeight() << "\n";
    out << "key " << p->GetKeyColor() << "\n";
    out << "encoding "
        << ((p->GetFlags() & VYR_BITMAP_FLAG_RLE_TRANSPARENT) ? "alpha"
                                                              : (p->GetFlags() & VYR_BITMAP_FLAG_RLE_KEY) ? "key" : "none")
        << "\n";
    out << "opaque " << (p->IsOpaque() ? "yes" : "no") << "\n";
    if (p->GetColorCount()) {
        out << "colors " << p->GetColorCount() << "\n";
        for (int i = 0; i < p->GetColorCount(); i++)
            out << "  " << ColorText(p->GetColors()[i]) << "\n";
    }
    out << "rows  # a pixel's palette index in hex, .. for transparent\n";
    for (int y = 0; y < p->GetHeight(); y++) {
        out << "  ";
        for (int x = 0; x < p->GetWidth(); x++) {
            size_t i = size_t(y) * size_t(p->GetWidth()) + size_t(x);
            out << (!clear.empty() && clear[i] ? ".." : Hex2(pixels[i]));
        }
        out << "\n";
    }
    text = out.str();
    return true;
}

bool DumpFont(const VyrBytes& record, std::string& text, std::string& error)
{
    const VyrBitmapFont* p = reinterpret_cast<const VyrBitmapFont*>(record.data());
    if (record.size() > 0xFFFFFFFFu || !VyrBitmapFont::IsValid(p, unsigned(record.size()))) {
        error = "damaged font record";
        return false;
    }
    std::ostringstream out;
    out << "font\ncharacters " << p->GetFirstChar() << " " << p->GetLastChar() << "\nheight " << p->GetHeight()
        << "\n";
    for (int ch = p->GetFirstChar(); ch <= p->GetLastChar(); ch++) {
        int w = p->GetGlyphWidth(ch);
        const uint8_t* pMask = p->GetGlyphMask(ch);
        out << "\nchar " << ch << " width " << w << "  # # ink, . background\n";
        // In a glyph mask, byte 0 is ink and any other value is background. A glyph without a mask
        // prints only its "char" line.
        for (int y = 0; pMask && y < p->GetHeight(); y++) {
            out << "  ";
            for (int x = 0; x < w; x++)
                out << (pMask[size_t(y) * size_t(w) + size_t(x)] == 0 ? '#' : '.');
            out << "\n";
        }
    }
    text = out.str();
    return true;
}

}  // namespace

bool VyrDumpRecord(const VyrBytes& record, std::string& text, std::string& error)
{
    auto Marker = [&](const char* m) { return record.size() >= 4 && memcmp(record.data(), m, 4) == 0; };
    // The four bytes compared include the literal's terminating zero.
    if (Marker("OVL")) {  // with its zero byte
        VyrOverlaySource o;
        if (!VyrReadOverlay(record, o, error))
            return false;
        text = VyrOverlayText(o);
        return true;
    }
    if (Marker("CMAP")) {
        const VyrRgbPalette* p = reinterpret_cast<const VyrRgbPalette*>(record.data());
        // The header size is checked before IsValid reads the header.
        if (record.size() < VyrRgbPalette::HEADER_SIZE || record.size() > 0xFFFFFFFFu ||
            !VyrRgbPalette::IsValid(p, unsigned(record.size()))) {
            error = "damaged palette record";
            return false;
        }
        std::ostringstream out;
        out << "# palette of " << p->GetColorCount() << " colours\n";
        for (int i = 0; i < p->GetColorCount(); i++)
            out << ColorText(p->GetRgbColors()[i]) << "\n";
        text = out.str();
        return true;
    }
    if (Marker("BMAP"))
        return DumpBitmap(record, text, error);
    if (Marker("FONT"))
        return DumpFont(record, text, error);
    // A frame table has no marker, so any record that matches no marker is tried as one.
    VyrFTblSource f;
    if (record.size() >= sizeof(VyrFrameTable) && VyrReadFrameTable(record, f, error)) {
        text = VyrFrameTableText(f);
        return true;
    }
    // If the record was large enough to be tried, the frame-table reader's message is kept;
    // otherwise the generic message is used.
    if (error.empty() || record.size() < sizeof(VyrFrameTable))
        error = "neither a frame table, an overlay, a palette, a bitmap nor a font";
    return false;
}
