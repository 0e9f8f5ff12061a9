// vyrwad.cpp -- the archive tool: packs a folder or a manifest of files into a ".wad" archive
// and lists, extracts and verifies archives. Builds on the archive writer (tools/wadlib) for
// writing and on the engine's own reader (VyrDiskArchive) for everything else, so that what
// vyrwad accepts is exactly what the engine accepts.
#include "tools/wadlib/manifest.h"
#include "tools/wadlib/wadwrite.h"
#include "vyrcore/compress/compress.h"
#include "vyrcore/diskarch/diskarch.h"
#include "vyrcore/platform/platform.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// This text is printed to standard output only for --help, -h or help. Errors instead point the
// user to it.
const char* const static_Usage =
    "usage: vyrwad <command> ...\n"
    "\n"
    "  vyrwad create OUT.wad FOLDER|MANIFEST [--store] [--startup ID]\n"
    "      Packs resources into an archive. In a FOLDER every file is named by its resource\n"
    "      ID, decimal or 0x-hex, with or without an extension (\"100\", \"101.scr\",\n"
    "      \"0x200.bmp\"); files whose names begin with '.' are skipped. A MANIFEST is a text\n"
    "      file with one resource per line:\n"
    "          ID  PATH  [compress|store]\n"
    "          startup ID\n"
    "      PATH is relative to the manifest's folder (quote it when it holds blanks); '#'\n"
    "      starts a comment. Every entry is compressed where that makes it smaller, unless\n"
    "      --store is given or the line says \"store\". --startup (or a \"startup\" line) sets\n"
    "      the ID of the world script the engine starts with.\n"
    "  vyrwad list ARCHIVE.wad\n"
    "      Shows the header and every entry (ID, offset, stored length, compressed or not).\n"
    "  vyrwad extract ARCHIVE.wad FOLDER\n"
    "      Writes every resource, expanded, to FOLDER/ID (the folder is created).\n"
    "  vyrwad verify ARCHIVE.wad\n"
    "      Opens the archive with the engine's reader, runs its consistency check and loads\n"
    "      every entry, expanding the compressed ones. Exit status 0 when all is well.\n"
    "  vyrwad --help\n"
    "\n"
    "Resource IDs 0, 0xCDCDCDCD, 0xDDDDDDDD and 0xFFFFFFFF are reserved.\n";

// Exit status 1 marks work that failed, as opposed to UsageError's 2 for a command line that
// cannot be run.
int Fail(const std::string& Message)
{
    fprintf(stderr, "vyrwad: %s\n", Message.c_str());
    return 1;
}

// A command line that cannot be carried out: exit status 2, as every tool of the engine.
int UsageError(const std::string& Message)
{
    fprintf(stderr, "vyrwad: %s\n", Message.c_str());
    return 2;
}

// Input echoed in a message, cut to a length that fits a line.
std::string Cut(const std::string& Text)
{
    // Anything over 40 characters becomes its first 40 followed by "...".
    return Text.size() <= 40 ? Text : Text.substr(0, 40) + "...";
}

// The engine opens an archive named without an extension as NAME.wad.
bool HasExtension(const std::string& Path) { return fs::path(Path).has_extension(); }

// The path's status is checked before opening, so a missing path, a folder or a special file each
// gets its own message. A failed status call reads as not existing and is reported as ENOENT. The
// size limit refuses any file that, added to the header and one directory entry, would not fit in
// 0xFFFFFFFF bytes.
bool ReadWholeFile(const std::string& Path, std::vector<unsigned char>& Data, std::string& Error)
{
    std::error_code ec;
    fs::file_status Status = fs::status(Path, ec);
    if (!fs::exists(Status)) {
        Error = "cannot read '" + Path + "': " + strerror(ENOENT);
        return false;
    }
    if (!fs::is_regular_file(Status)) {
        Error = "cannot read '" + Path + "': " + (fs::is_directory(Status) ? strerror(EISDIR) : "not a regular file");
        return false;
    }
    uintmax_t Size = fs::file_size(Path, ec);
    if (ec) {
        Error = "cannot read '" + Path + "': " + ec.message();
        return false;
    }
    if (Size > 0xFFFFFFFFull - VYR_DISKARCHIVE_HEADER_SIZE - VYR_DISKARCHIVE_DIRENTRY_SIZE) {
        Error = "'" + Path + "' is too large for an archive (" + std::to_string(Size) + " bytes; blocks are limited to 4 GB)";
        return false;
    }
    FILE* f = fopen(Path.c_str(), "rb");
    if (!f) {
        Error = "cannot read '" + Path + "': " + strerror(errno);
        return false;
    }
    Data.resize(size_t(Size));
    // A file of 0 bytes skips fread, whose buffer pointer may be null for an empty vector.
    size_t Got = Size ? fread(Data.data(), 1, Data.size(), f) : 0;
    fclose(f);
    // A short count covers both a read error and a file that shrank after its size was taken.
    if (Got != Data.size()) {
        Error = "cannot read '" + Path + "': short read";
        return false;
    }
    return true;
}

// Only the file's size is read here: its data is streamed into the archive when it is written.
bool AddFile(VyrWadWriter& Writer, uint32_t ID, const std::string& Path, bool bCompress, const std::string& Where,
             std::string& Error)
{
    // When Where is the path itself, the writer's message is used alone, so the path is not
    // repeated. For a manifest, Where is "MANIFEST:LINE".
    std::string Why;
    if (!Writer.AddFile(ID, Path, bCompress, Why)) {
        Error = Where == Path ? Why : Where + ": " + Why;
        return false;
    }
    return true;
}

// Only files directly inside the folder are taken. Any subfolder stops the run rather than being
// skipped.
bool CollectFolder(VyrWadWriter& Writer, const std::string& Folder, bool bCompress, std::string& Error)
{
    std::error_code ec;
    std::vector<fs::path> Files;
    // The loop stops at the first iteration error, which is then reported for the whole folder.
    for (fs::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec))
        Files.push_back(it->path());
    if (ec) {
        Error = "cannot read folder '" + Folder + "': " + ec.message();
        return false;
    }
    // The paths are sorted, so the order of entries does not depend on the order in which the
    // system lists the folder.
    std::sort(Files.begin(), Files.end());
    for (const fs::path& p : Files) {
        std::string Name = p.filename().string();
        if (Name.empty() || Name[0] == '.')
            continue;
        // If the folder test itself fails, the path is treated as a file.
        if (fs::is_directory(p, ec)) {
            Error = "'" + p.string() + "' is a folder; resources are the files directly inside '" + Folder + "'";
            return false;
        }
        // The ID is the name up to its first dot: "100.scr" gives "100", "0x200.bmp" gives
        // "0x200", and "100.tar.gz" gives "100".
        std::string Stem = Name.substr(0, Name.find('.'));
        uint32_t ID;
        if (!VyrParseResourceID(Stem, ID)) {
            Error = "cannot tell the resource ID of '" + p.string() + "' ('" + Cut(Stem) +
                    "' is no number): name the file by its ID (\"100\", \"100.scr\", \"0x64.scr\") or use a manifest";
            return false;
        }
        if (!AddFile(Writer, ID, p.string(), bCompress, p.string(), Error))
            return false;
    }
    return true;
}

// The manifest is read whole and parsed in full before any entry is added. A parse error therefore
// adds nothing.
bool CollectManifest(VyrWadWriter& Writer, const std::string& Manifest, bool bCompress, bool& bStartupSet,
                     std::string& Error)
{
    std::vector<unsigned char> Text;
    if (!ReadWholeFile(Manifest, Text, Error))
        return false;
    VyrWadManifest m;
    if (!VyrParseWadManifest(std::string(Text.begin(), Text.end()), Manifest, m, Error))
        return false;
    // This startup ID is set before the entries are added. Create later replaces it when --startup
    // was given.
    if (m.bStartupSet) {
        Writer.SetStartupID(m.StartupID);
        bStartupSet = true;
    }
    // A manifest named without a folder has an empty parent, so its relative paths stay relative
    // to the working directory.
    fs::path Base = fs::path(Manifest).parent_path();
    for (const VyrWadManifestEntry& e : m.Entries) {
        fs::path File = e.Path;
        if (File.is_relative())
            File = Base / File;
        // A negative Compress means the line named no form, so the command-line default applies.
        // For example, with --store, a line that says "compress" is still compressed, while every
        // other line is stored.
        bool bEntryCompress = e.Compress < 0 ? bCompress : e.Compress == 1;
        if (!AddFile(Writer, e.ID, File.string(), bEntryCompress, Manifest + ":" + std::to_string(e.Line), Error))
            return false;
    }
    return true;
}

struct ProgressState {
    int LastPercent;
};

// A line is printed only when the percentage crosses into a new 5% step, and again at the end.
// LastPercent starts at -5, and -5 / 5 is -1, so the first call at 0% always prints. After that,
// 3% prints nothing and 5% prints. With a Total of 0 the percentage is 100.
void ShowProgress(uint64_t Done, uint64_t Total, void* pUser)
{
    ProgressState* s = static_cast<ProgressState*>(pUser);
    int Percent = Total ? int(Done * 100 / Total) : 100;
    if (Percent / 5 != s->LastPercent / 5 || Done == Total) {
        fprintf(stderr, "\rvyrwad: packing %3d%%", Percent);
        // The finishing newline keeps later output off the progress line, which each update
        // rewrites with '\r'.
        if (Done == Total)
            fprintf(stderr, "\n");
        fflush(stderr);
        s->LastPercent = Percent;
    }
}

// Arguments may come in any order. The first word without a dash is the output and the second is
// the input. The input is collected before --startup is applied, so the option wins over a
// manifest's startup line.
int Create(int argc, char** argv)
{
    std::string Out, Input;
    bool bCompress = true;
    bool bStartupSet = false;
    uint32_t Startup = 0;
    for (int i = 0; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--store")
            bCompress = false;
        else if (a == "--startup") {
            if (i + 1 >= argc || !VyrParseResourceID(argv[i + 1], Startup))
                return UsageError("--startup needs a resource ID (decimal or 0x-hex), got '" +
                                  Cut(i + 1 < argc ? argv[i + 1] : "") + "'");
            bStartupSet = true;
            i++;
        } else if (!a.empty() && a[0] == '-')
            return UsageError("unknown option '" + Cut(a) + "' (see vyrwad --help)");
        else if (Out.empty())
            Out = a;
        else if (Input.empty())
            Input = a;
        else
            return UsageError("too many arguments: '" + Cut(a) + "' (see vyrwad --help)");
    }
    if (Out.empty() || Input.empty())
        return UsageError("usage: vyrwad create OUT.wad FOLDER|MANIFEST [--store] [--startup ID]");

    VyrWadWriter Writer;
    std::string Error;
    std::error_code ec;
    bool bManifestStartup = false;
    // A folder is packed by name and anything else that exists is read as a manifest. A failed
    // test counts as not existing.
    if (fs::is_directory(Input, ec)) {
        if (!CollectFolder(Writer, Input, bCompress, Error))
            return Fail(Error);
    } else if (fs::exists(Input, ec)) {
        if (!CollectManifest(Writer, Input, bCompress, bManifestStartup, Error))
            return Fail(Error);
    } else {
        return Fail("cannot read '" + Input + "': no such file or folder");
    }
    if (bStartupSet)
        Writer.SetStartupID(Startup);
    // A startup ID of 0 means none is set; any other value must not be a reserved one.
    if (Writer.GetStartupID() != 0 && !VyrIsValidResourceID(Writer.GetStartupID()))
        return Fail("the startup ID is a reserved value");
    if (Writer.GetEntries().empty())
        return Fail("no resources found in '" + Input + "'");
    const uint32_t StartupID = Writer.GetStartupID();
    // This is only a warning: the archive is still written.
    if (StartupID != 0 && std::none_of(Writer.GetEntries().begin(), Writer.GetEntries().end(),
                                       [StartupID](const VyrWadWriter::Entry& e) { return e.ID == StartupID; }))
        fprintf(stderr, "vyrwad: warning: startup ID %u names no resource of the archive: the engine will find no "
                        "world script in it\n", StartupID);
    if (!HasExtension(Out))
        fprintf(stderr, "vyrwad: note: '%s' has no extension; the engine opens it as '%s.wad'\n", Out.c_str(),
                Out.c_str());

    // Total is the sum of the input sizes before compression. It decides whether progress is
    // shown: at least 4u << 20, which is 4194304 bytes.
    uint64_t Total = 0;
    for (const VyrWadWriter::Entry& e : Writer.GetEntries())
        Total += e.Size;
    ProgressState Progress = {-5};
    if (Total >= (4u << 20))
        Writer.SetProgress(ShowProgress, &Progress);
    if (!Writer.WriteFile(Out, Error))
        return Fail(Error);

    // Stored is the sum of the lengths as written, so the summary compares it with Total.
    uint64_t Stored = 0;
    size_t Compressed = 0;
    for (const VyrWadWriter::Entry& e : Writer.GetEntries()) {
        Stored += e.StoredLength;
        Compressed += e.bStoredCompressed ? 1 : 0;
    }
    printf("%s: %zu resources, %llu bytes stored for %llu (%zu compressed), startup ID %u\n", Out.c_str(),
           Writer.GetEntries().size(), (unsigned long long)Stored, (unsigned long long)Total, Compressed,
           Writer.GetStartupID());
    return 0;
}

// Reading goes through the engine's reader. Its messages reach standard error through this
// hook, which also counts them so that verify can fail on any of them, except the notice about
// a slow read: that tells about the disk, not about the archive.
int static_MessageCount = 0;
// While set, the hook neither prints nor counts. Only ReadBlockHead sets it, around its ranged
// load.
bool static_bQuiet = false;

// Each message is printed. Messages of kind VYR_DIALOG_MESSAGE are not counted, and neither is the
// slow-read notice.
enumVyrDialogChoice CountReport(enumVyrDialogKind Kind, const char* pText, void*)
{
    if (static_bQuiet)
        return VYR_DIALOG_CONTINUE;
    fprintf(stderr, "%s\n", pText ? pText : "");
    if (Kind != VYR_DIALOG_MESSAGE && !(pText && strstr(pText, "slow access warning: ")))
        static_MessageCount++;
    return VYR_DIALOG_CONTINUE;
}
void ShowBox(const char* pTitle, const char* pText, void*) { fprintf(stderr, "%s: %s\n", pTitle, pText); }

// Opens an archive read-only; the access log the reader keeps beside it is removed again when
// this run created it.
class ArchiveReader {
public:
    // The hook is installed first, so messages raised while opening are already counted. Whether
    // the log existed is recorded before Open. A path that is not a regular file, such as a
    // folder, is never passed to the reader.
    explicit ArchiveReader(const std::string& Path) : m_Path(EngineName(Path))
    {
        m_Hook.pReport = CountReport;
        m_Hook.pMessageBox = ShowBox;
        m_Hook.pUser = 0;
        m_pPrevious = VyrPlatformSetDialogHook(&m_Hook);
        std::error_code ec;
        // For example, "game.wad" gives "game.log".
        fs::path Log = fs::path(m_Path).replace_extension(".log");
        m_LogPath = Log.string();
        m_bLogExisted = fs::exists(Log, ec);
        m_Archive.Create();
        m_bOpen = fs::is_regular_file(m_Path, ec) && m_Archive.Open(m_Path.c_str(), DISKARCHIVE_FLAG_READ) != 0;
    }
    // What the engine opens for a name: NAME.wad when the name has no extension, said aloud.
    static std::string EngineName(const std::string& Path)
    {
        // For example, "game" gives "game.wad", with a note on standard error.
        if (HasExtension(Path))
            return Path;
        fprintf(stderr, "vyrwad: note: '%s' has no extension; reading '%s.wad' as the engine does\n", Path.c_str(),
                Path.c_str());
        return Path + ".wad";
    }
    const std::string& GetPath() const { return m_Path; }
    // The log is removed only if it did not exist before this run. The extension test keeps an
    // archive that is itself named *.log from being deleted, since its log name would be its own.
    // The previous hook is restored last.
    ~ArchiveReader()
    {
        m_Archive.Destroy();
        std::error_code ec;
        if (!m_bLogExisted && fs::path(m_Path).extension() != ".log")
            fs::remove(m_LogPath, ec);
        VyrPlatformSetDialogHook(m_pPrevious);
    }
    bool IsOpen() const { return m_bOpen; }
    VyrDiskArchive& Archive() { return m_Archive; }

private:
    std::string m_Path;
    std::string m_LogPath;
    bool m_bLogExisted;
    bool m_bOpen;
    VyrDiskArchive m_Archive;
    VyrDialogHook m_Hook;
    // This is the hook that was active before construction; the destructor puts it back.
    const VyrDialogHook* m_pPrevious;
};

// Reads the first bytes of a stored block: compressed blocks carry the marker and their
// expanded size there. The ranged load refuses a compressed block once it has read it, which
// is exactly the answer wanted here, so its refusal is not shown.
bool ReadBlockHead(VyrDiskArchive& Archive, unsigned Index, const VyrDiskArchiveDirEntry& e,
                   unsigned char (&Head)[VYR_COMPRESS_HEADER_SIZE])
{
    // The head is zeroed first, so a short or failed read leaves nothing stale for IsCompressed to
    // see. A block shorter than the marker header is reported as stored without being read.
    memset(Head, 0, sizeof(Head));
    if (e.m_Length < VYR_COMPRESS_HEADER_SIZE)
        return false;
    VyrDiskArchiveHandle h = {Archive.GetArchiveID(), Index, e.m_Length};
    static_bQuiet = true;
    // The result of the load is not checked; the head bytes alone decide the answer.
    Archive.LoadFromHandle(Head, h, 0, VYR_COMPRESS_HEADER_SIZE);
    static_bQuiet = false;
    return VyrCompressionCodec::IsCompressed(Head, VYR_COMPRESS_HEADER_SIZE) != 0;
}

int List(const std::string& Path)
{
    ArchiveReader Reader(Path);
    if (!Reader.IsOpen())
        return Fail("cannot open archive '" + Reader.GetPath() + "'");
    VyrDiskArchive& a = Reader.Archive();
    const VyrDiskArchiveHeader* h = a.GetHeader();
    VyrDiskArchiveDirEntry* pDir = 0;
    unsigned Count = 0;
    // pDir and Count are filled by the call. Count stays 0 if nothing is filled in.
    a.GetDirectory(pDir, Count, 0);
    // The header line names the archive as given, not the name the engine opened.
    printf("archive %s: version %d, %u entries, %u bytes, startup ID %u\n", Path.c_str(), int(h->m_Version), Count,
           h->m_TotalSize, h->m_StartupID);
    printf("%10s %10s %10s %10s  %s\n", "ID", "hex", "offset", "stored", "form");
    for (unsigned i = 0; i < Count; i++) {
        const VyrDiskArchiveDirEntry& e = pDir[i];
        unsigned char Head[VYR_COMPRESS_HEADER_SIZE];
        if (ReadBlockHead(a, i, e, Head)) {
            printf("%10u %#10x %10u %10u  compressed, %u bytes expanded\n", e.m_ID, e.m_ID, e.m_Offset, e.m_Length,
                   VyrCompressionCodec::GetOriginalSize(Head));
        } else {
            printf("%10u %#10x %10u %10u  stored\n", e.m_ID, e.m_ID, e.m_Offset, e.m_Length);
        }
    }
    return 0;
}

// Each resource is written as FOLDER/ID, in decimal and without an extension. A resource that
// fails to load or write is counted, and the loop goes on with the next.
int Extract(const std::string& Path, const std::string& Folder)
{
    ArchiveReader Reader(Path);
    if (!Reader.IsOpen())
        return Fail("cannot open archive '" + Reader.GetPath() + "'");
    std::error_code ec;
    fs::create_directories(Folder, ec);
    if (ec)
        return Fail("cannot create folder '" + Folder + "': " + ec.message());
    VyrDiskArchive& a = Reader.Archive();
    VyrDiskArchiveDirEntry* pDir = 0;
    unsigned Count = 0;
    a.GetDirectory(pDir, Count, 0);
    int Failed = 0;
    for (unsigned i = 0; i < Count; i++) {
        uint32_t ID = pDir[i].m_ID;
        VyrDiskArchiveHandle h = {a.GetArchiveID(), i, pDir[i].m_Length};
        void* pData = a.LoadFromHandle(h);
        if (!pData) {
            fprintf(stderr, "vyrwad: cannot load resource %u\n", ID);
            Failed++;
            continue;
        }
        std::string Out = (fs::path(Folder) / std::to_string(ID)).string();
        FILE* f = fopen(Out.c_str(), "wb");
        // The number of bytes written is taken from h.m_BlockSize as it stands after the load.
        bool bOk = f && fwrite(pData, 1, h.m_BlockSize, f) == h.m_BlockSize;
        if (f)
            bOk = (fclose(f) == 0) && bOk;
        free(pData);
        if (!bOk) {
            fprintf(stderr, "vyrwad: cannot write '%s': %s\n", Out.c_str(), strerror(errno));
            Failed++;
        }
    }
    // The count shown leaves out the failed resources.
    printf("%s: %u resources extracted to %s%s\n", Path.c_str(), Count - unsigned(Failed), Folder.c_str(),
           Failed ? " (some failed)" : "");
    return Failed ? 1 : 0;
}

// What the reader takes on trust when it opens an archive for reading: the header's total
// size against the file, and the free-block list, which only writing uses. Returns the number
// of problems, each told on standard error.
int CheckLayout(const std::string& Path, const VyrDiskArchiveDirEntry* pDir, unsigned Count)
{
    // A file that cannot be opened counts as one problem, with no message of its own.
    FILE* f = fopen(Path.c_str(), "rb");
    if (!f)
        return 1;
    int Problems = 0;
    auto Problem = [&](const std::string& Text) {
        fprintf(stderr, "vyrwad: %s: %s\n", Path.c_str(), Text.c_str());
        Problems++;
    };
    unsigned char Raw[VYR_DISKARCHIVE_HEADER_SIZE];
    uint64_t FileSize = 0;
    // If seeking or ftell fails, FileSize stays 0, so any total size in the header is then
    // reported as too large.
    if (fseek(f, 0, SEEK_END) == 0 && ftell(f) > 0)
        FileSize = uint64_t(ftell(f));
    if (fseek(f, 0, SEEK_SET) != 0 || fread(Raw, 1, sizeof(Raw), f) != sizeof(Raw)) {
        fclose(f);
        Problem("the header cannot be read");
        return Problems;
    }
    VyrDiskArchiveHeader h;
    VyrDecodeArchiveHeader(Raw, h);
    if (h.m_TotalSize > FileSize)
        Problem("the header gives a size of " + std::to_string(h.m_TotalSize) + " bytes, but the file has only " +
                std::to_string(FileSize));
    // A list with all three fields zero means there are no free blocks, so nothing more is
    // checked.
    if (h.m_FreeBlockOffset != 0 || h.m_FreeBlockSlots != 0 || h.m_FreeBlockCount != 0) {
        const uint64_t ListEnd = uint64_t(h.m_FreeBlockOffset) + uint64_t(VYR_DISKARCHIVE_FREEBLOCK_SIZE) * h.m_FreeBlockSlots;
        if (h.m_FreeBlockCount > h.m_FreeBlockSlots)
            Problem("the free-block list holds " + std::to_string(h.m_FreeBlockCount) + " entries in " +
                    std::to_string(h.m_FreeBlockSlots) + " slots");
        else if (h.m_FreeBlockOffset < VYR_DISKARCHIVE_HEADER_SIZE || ListEnd > FileSize)
            Problem("the free-block list (offset " + std::to_string(h.m_FreeBlockOffset) + ", " +
                    std::to_string(h.m_FreeBlockSlots) + " slots) lies outside the file");
        else if (fseek(f, long(h.m_FreeBlockOffset), SEEK_SET) == 0) {
            // Blocks in file order, to find a free stretch that overlaps one.
            std::vector<std::pair<uint64_t, uint64_t>> Used;
            for (unsigned i = 0; i < Count; i++)
                Used.push_back({pDir[i].m_Offset, uint64_t(pDir[i].m_Offset) + pDir[i].m_Length});
            // The directory and the free-block list themselves count as used space, beside every
            // entry's block.
            Used.push_back({h.m_DirOffset, uint64_t(h.m_DirOffset) + uint64_t(VYR_DISKARCHIVE_DIRENTRY_SIZE) * h.m_DirSlots});
            Used.push_back({h.m_FreeBlockOffset, ListEnd});
            std::sort(Used.begin(), Used.end());
            uint32_t Previous = 0;
            for (uint32_t i = 0; i < h.m_FreeBlockCount; i++) {
                unsigned char e[VYR_DISKARCHIVE_FREEBLOCK_SIZE];
                if (fread(e, 1, sizeof(e), f) != sizeof(e)) {
                    Problem("the free-block list cannot be read");
                    break;
                }
                const uint32_t Offset = VyrGetLE32(e), Size = VyrGetLE32(e + 4);
                const uint64_t End = uint64_t(Offset) + Size;
                const std::string Which = "free block " + std::to_string(i) + " (offset " + std::to_string(Offset) +
                                          ", " + std::to_string(Size) + " bytes)";
                // An entry outside the data skips the ordering and overlap checks and does not
                // become Previous.
                if (Offset < VYR_DISKARCHIVE_HEADER_SIZE || Size == 0 || End > h.m_TotalSize) {
                    Problem(Which + " lies outside the archive's data");
                    continue;
                }
                // The list must grow by size. An entry smaller than the one before is reported,
                // and then becomes Previous itself.
                if (i > 0 && Size < Previous)
                    Problem(Which + " is out of order: the list is sorted by size");
                Previous = Size;
                // lower_bound finds the first used range that starts at or after End; the range
                // just before it starts before End. For example, with a used range (100, 200) and
                // a free block at 150 of 20 bytes, End is 170. The range before the found position
                // is (100, 200), and 200 > 150, so the block overlaps data in use.
                auto it = std::lower_bound(Used.begin(), Used.end(), std::make_pair(End, uint64_t(0)));
                if (it != Used.begin() && std::prev(it)->second > Offset)
                    Problem(Which + " overlaps data in use");
            }
        }
    }
    fclose(f);
    return Problems;
}

// Problems are added up from several checks: messages raised while opening, the reader's own
// consistency check, the layout check, and each entry's load.
int Verify(const std::string& Path)
{
    ArchiveReader Reader(Path);
    if (!Reader.IsOpen())
        return Fail("cannot open archive '" + Reader.GetPath() + "'");
    VyrDiskArchive& a = Reader.Archive();
    int Problems = 0;
    if (static_MessageCount != 0)
        Problems++;
    if (!a.IsValid(1)) {
        fprintf(stderr, "vyrwad: %s fails the consistency check\n", Path.c_str());
        Problems++;
    }
    VyrDiskArchiveDirEntry* pDir = 0;
    unsigned Count = 0;
    a.GetDirectory(pDir, Count, 0);
    // The layout check reads the file the engine opened, which may be NAME.wad rather than the
    // name given.
    Problems += CheckLayout(Reader.GetPath(), pDir, Count);
    unsigned Compressed = 0;
    for (unsigned i = 0; i < Count; i++) {
        VyrDiskArchiveHandle h = {a.GetArchiveID(), i, pDir[i].m_Length};
        int Before = static_MessageCount;
        void* pData = a.LoadFromHandle(h);
        // A load also fails if it returned data but raised a counted message.
        if (!pData || static_MessageCount != Before) {
            fprintf(stderr, "vyrwad: resource %u (entry %u) cannot be loaded\n", pDir[i].m_ID, i);
            Problems++;
        }
        unsigned char Head[VYR_COMPRESS_HEADER_SIZE];
        // Compression is only tested for entries that loaded.
        if (pData && ReadBlockHead(a, i, pDir[i], Head))
            Compressed++;
        free(pData);
    }
    // A counted message raised anywhere still fails the run, even when no single check found a
    // problem.
    if (static_MessageCount != 0 && Problems == 0)
        Problems++;
    if (Problems) {
        fprintf(stderr, "vyrwad: %s: FAILED (%d problem%s)\n", Path.c_str(), Problems, Problems == 1 ? "" : "s");
        return 1;
    }
    printf("%s: OK, %u entries (%u compressed, all expanded), startup ID %u\n", Path.c_str(), Count, Compressed,
           a.GetStartupID(0));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // An archive that meets the file-size limit fails with a message, not a signal.
    VyrPlatformFailWritesPastSizeLimit();
    // Exit status 2 means the command line was wrong, 1 means the work failed, and 0 means
    // success.
    if (argc < 2)
        return UsageError("no command given (see vyrwad --help)");
    std::string Command = argv[1];
    if (Command == "--help" || Command == "-h" || Command == "help") {
        fputs(static_Usage, stdout);
        return 0;
    }
    // create receives only the words after the command; list, verify and extract take a fixed
    // number of arguments.
    if (Command == "create")
        return Create(argc - 2, argv + 2);
    if (Command == "list" || Command == "verify") {
        if (argc != 3)
            return UsageError("usage: vyrwad " + Command + " ARCHIVE.wad");
        return Command == "list" ? List(argv[2]) : Verify(argv[2]);
    }
    if (Command == "extract") {
        if (argc != 4)
            return UsageError("usage: vyrwad extract ARCHIVE.wad FOLDER");
        return Extract(argv[2], argv[3]);
    }
    return UsageError("unknown command '" + Cut(Command) + "' (see vyrwad --help)");
}
