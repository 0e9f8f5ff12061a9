// vyrwad_test.cpp -- the vyrwad program, run from the build's bin folder: a folder round trip
// (create, verify, extract, compare), manifests, and its refusals with a non-zero exit.
#include "tests/diskarch/archtest.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

namespace {

// Exit status and the captured standard output and error of one program run.
struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// Runs the program through the shell with stdout and stderr sent to files in dir, then reads both
// back; status is the exit code, or -1 when the process did not exit normally.
ToolRun Vyrwad(const TempDir& dir, const std::string& args)
{
    std::string out = dir.File("stdout.txt"), err = dir.File("stderr.txt");
    std::string command = std::string(VYRWAD_PROGRAM) + " " + args + " >" + out + " 2>" + err;
    int rc = system(command.c_str());
    ToolRun r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = ReadFileText(out);
    r.err = ReadFileText(err);
    return r;
}

// Single quotes make the shell pass a path with spaces as one argument.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

}  // namespace

TEST(Vyrwad, FolderRoundTrip)
{
    TempDir dir;
    mkdir(dir.File("in").c_str(), 0755);
    // A fixed seed gives the same noise on every run.
    std::mt19937 rng(11);
    std::string noise(20000, '\0');
    for (char& c : noise)
        c = char(rng());
    // Each file name gives the resource ID: decimal with or without an extension, hex with 0x
    // (0x65 is 101), and 4000000000, which still fits in 32 bits; the last entry begins with the
    // compression marker.
    const struct {
        const char* file;
        const char* id;
        std::string data;
    } files[] = {
        {"in/100.scr", "100", "BEGIN; ONSTARTUP: RETURN; END;"},
        {"in/0x65", "101", std::string(300000, 'q')},
        {"in/7.bin", "7", noise},
        {"in/4000000000", "4000000000", std::string("COD\0", 4) + std::string(1000, 'c')},
    };
    for (const auto& f : files)
        dir.Write(f.file, f.data);
    // A dot file is skipped, so the count stays at 4 resources.
    dir.Write("in/.hidden", "skipped");

    std::string wad = dir.File("game.wad");
    ToolRun r = Vyrwad(dir, "create " + Quote(wad) + " " + Quote(dir.File("in")) + " --startup 100");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("4 resources"), std::string::npos) << r.out;

    r = Vyrwad(dir, "verify " + Quote(wad));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("OK, 4 entries (2 compressed"), std::string::npos) << r.out;
    EXPECT_FALSE(FileExists(dir.File("game.log")));  // the reader's access log is not left behind

    r = Vyrwad(dir, "list " + Quote(wad));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("startup ID 100"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("compressed, 300000 bytes expanded"), std::string::npos) << r.out;

    r = Vyrwad(dir, "extract " + Quote(wad) + " " + Quote(dir.File("out")));
    ASSERT_EQ(r.status, 0) << r.err;
    // extract names each file by its decimal ID, whatever the input was called.
    for (const auto& f : files)
        EXPECT_EQ(ReadFileText(dir.File(std::string("out/") + f.id)), f.data) << f.file;
}

TEST(Vyrwad, ManifestWithOptionsAndStartup)
{
    TempDir dir;
    mkdir(dir.File("art").c_str(), 0755);
    dir.Write("art/logo one.bmp", std::string(5000, 'L'));
    dir.Write("world.scr", "BEGIN; END;");
    // The manifest skips # comment lines, reads the startup ID in hex (0x10 is 16), takes a quoted
    // path that has a space, and "store" keeps that resource uncompressed.
    dir.Write("pack.txt",
              "# the demo\n"
              "startup 0x10\n"
              "16 world.scr\n"
              "17 \"art/logo one.bmp\" store\n");
    std::string wad = dir.File("m.wad");
    ToolRun r = Vyrwad(dir, "create " + Quote(wad) + " " + Quote(dir.File("pack.txt")));
    ASSERT_EQ(r.status, 0) << r.err;
    // 5000 bytes of logo plus 11 bytes of script make 5011, and neither is stored compressed.
    EXPECT_NE(r.out.find("2 resources, 5011 bytes stored for 5011 (0 compressed), startup ID 16"), std::string::npos)
        << r.out;
    EXPECT_EQ(Vyrwad(dir, "verify " + Quote(wad)).status, 0);
}

TEST(Vyrwad, BadInputGivesMessageAndNonZeroExit)
{
    TempDir dir;
    mkdir(dir.File("dup").c_str(), 0755);
    dir.Write("dup/5", "a");
    dir.Write("dup/5.txt", "b");
    mkdir(dir.File("zero").c_str(), 0755);
    dir.Write("zero/0.scr", "a");
    mkdir(dir.File("reserved").c_str(), 0755);
    dir.Write("reserved/0xDDDDDDDD", "a");
    mkdir(dir.File("named").c_str(), 0755);
    dir.Write("named/readme.txt", "a");
    dir.Write("bad.txt", "12 missing-file.bin\n");
    dir.Write("badline.txt", "12\n");
    dir.Write("notwad.wad", "this is not an archive at all, not even close");
    std::string out = Quote(dir.File("x.wad"));
    const std::string longWord(300, 'z');
    // Each case checks the exit status and one piece of stderr; the folder cases give ID 5 twice
    // (5 and 5.txt), ID 0, a reserved ID, a name with no number, and a path that does not exist.
    const struct {
        std::string args;
        const char* message;
        int status;  // 1: bad input, 2: a command line that cannot be carried out
    } cases[] = {
        {"create " + out + " " + Quote(dir.File("dup")), "resource ID 5 is used twice", 1},
        {"create " + out + " " + Quote(dir.File("zero")), "resource ID 0 ($0) is reserved", 1},
        {"create " + out + " " + Quote(dir.File("reserved")), "is reserved", 1},
        {"create " + out + " " + Quote(dir.File("named")), "cannot tell the resource ID of", 1},
        {"create " + out + " " + Quote(dir.File("nothing-here")), "no such file or folder", 1},
        {"create " + out + " " + Quote(dir.File("bad.txt")), "missing-file.bin': No such file or directory", 1},
        {"create " + out + " " + Quote(dir.File("badline.txt")), "bad.txt:1", 1},
        {"verify " + Quote(dir.File("notwad.wad")), "Unknown disk archive file format (this)", 1},
        {"list " + Quote(dir.File("absent.wad")), "cannot open archive", 1},
        {"create " + out + " " + Quote(dir.File("dup")) + " --startup zz", "--startup needs a resource ID", 2},
        {"create " + out, "usage: vyrwad create", 2},
        {"create " + out + " a b", "too many arguments: 'b'", 2},
        {"list", "usage: vyrwad list", 2},
        {"frobnicate", "unknown command 'frobnicate'", 2},
        {longWord, "unknown command 'zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz...'", 2},
        {"", "no command given", 2},
    };
    for (const auto& c : cases) {
        ToolRun r = Vyrwad(dir, c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        // "bad.txt:1" only marks the badline case, which must name its own file and line.
        if (std::string(c.message) == "bad.txt:1")
            EXPECT_NE(r.err.find("badline.txt:1: expected \"ID PATH"), std::string::npos) << r.err;
        else
            EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    }
    // None of the failed creates leaves x.wad behind.
    EXPECT_FALSE(FileExists(dir.File("x.wad")));

    // --help exits with 0 and prints its usage to stdout.
    ToolRun help = Vyrwad(dir, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("vyrwad create OUT.wad FOLDER|MANIFEST"), std::string::npos);
}

TEST(Vyrwad, VerifyRejectsDamagedArchive)
{
    TempDir dir;
    std::vector<unsigned char> image = BuildImage({{1, std::string(100000, '\0')}, {2, "two"}}, true);
    // Entry 0's stored length at d+8 is cut to 30, short of its compressed block.
    PatchLE32(image, VyrGetLE32(image.data() + 8) + 8, 30);  // cut the compressed block short
    std::string wad = WriteImage(dir, "bad.wad", image);
    ToolRun r = Vyrwad(dir, "verify " + Quote(wad));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("Unable to decompress entry 0"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("FAILED"), std::string::npos) << r.err;
}

// What create tells about its input: a startup ID that names nothing, and a name without an
// extension (the engine opens NAME.wad for it, and so do list and verify, saying so).
TEST(Vyrwad, StartupIDAndNamesWithoutExtension)
{
    TempDir dir;
    mkdir(dir.File("res").c_str(), 0755);
    dir.Write("res/100.scr", "BEGIN; END;");
    ToolRun r = Vyrwad(dir, "create " + Quote(dir.File("game.wad")) + " " + Quote(dir.File("res")) + " --startup 99");
    EXPECT_EQ(r.status, 0) << r.err;
    // The archive is still written; the unknown startup ID only draws a warning on stderr.
    EXPECT_NE(r.err.find("startup ID 99 names no resource of the archive"), std::string::npos) << r.err;

    r = Vyrwad(dir, "create " + Quote(dir.File("game")) + " " + Quote(dir.File("res")) + " --startup 100");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("'" + dir.File("game") + "' has no extension; the engine opens it as '" + dir.File("game") +
                         ".wad'"),
              std::string::npos)
        << r.err;
    // Startup 100 names a resource this time, so no startup warning appears.
    EXPECT_EQ(r.err.find("startup ID"), std::string::npos) << r.err;
    // "game" (no extension) now holds an archive with startup 100, "game.wad" one with 99:
    // list reads the one the engine would read, and says so.
    r = Vyrwad(dir, "list " + Quote(dir.File("game")));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("reading '" + dir.File("game") + ".wad' as the engine does"), std::string::npos) << r.err;
    // Startup ID 99 in the output shows list read game.wad, not the file named game.
    EXPECT_NE(r.out.find("startup ID 99"), std::string::npos) << r.out;
}

// verify checks what the reader takes on trust: a header size past the end of the file and a
// free-block list that overlaps data or is out of order.
TEST(Vyrwad, VerifyChecksTheHeaderSizeAndTheFreeBlockList)
{
    TempDir dir;
    // The base image every case copies and damages in one way.
    const std::vector<unsigned char> good = BuildImage({{1, std::string(100, 'a')}, {2, "two"}});
    const uint32_t size = uint32_t(good.size());
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> free;  // appended list: offset, size
        uint32_t totalSize;                                // 0: the real size
        const char* message;
    } const cases[] = {
        {"long.wad", {}, size + 100, "the header gives a size of " },
        {"overlap.wad", {{VYR_DISKARCHIVE_HEADER_SIZE + 10, 20}}, 0, "free block 0 (offset 54, 20 bytes) overlaps data in use"},
        {"outside.wad", {{size + 1000, 20}}, 0, "lies outside the archive's data"},
        {"order.wad", {{VYR_DISKARCHIVE_HEADER_SIZE, 0}, {VYR_DISKARCHIVE_HEADER_SIZE, 5}}, 0, "free block 0"},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> image = good;
        if (!c.free.empty()) {
            // Count and slots are set to the list's length, and the list offset to the end of the
            // good image, where its entries are appended.
            PatchLE32(image, 28, uint32_t(c.free.size()));
            PatchLE32(image, 32, uint32_t(c.free.size()));
            PatchLE32(image, 36, size);
            for (const auto& f : c.free) {
                // Each appended entry takes 8 bytes: offset, then size.
                image.resize(image.size() + 8);
                PatchLE32(image, image.size() - 8, f.first);
                PatchLE32(image, image.size() - 4, f.second);
            }
        }
        // A zero totalSize means the real size, grown by any appended list.
        PatchLE32(image, 24, c.totalSize ? c.totalSize : uint32_t(image.size()));
        ToolRun r = Vyrwad(dir, "verify " + Quote(WriteImage(dir, c.name, image)));
        EXPECT_EQ(r.status, 1) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << "\n" << r.err;
    }
}

// Resources that cannot fit are refused before a byte of them is read: two files of 2.2 GB
// (sparse: they take no disk space) stored as they are.
TEST(Vyrwad, TheSizeLimitIsCheckedBeforeReading)
{
    TempDir dir;
    for (const char* name : {"big1.bin", "big2.bin"}) {
        FILE* f = fopen(dir.File(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fclose(f);
        // truncate extends the empty file to 2.2 GB as a sparse file, with no data written.
        ASSERT_EQ(truncate(dir.File(name).c_str(), 2200000000LL), 0);
    }
    dir.Write("big.txt", "1 big1.bin store\n2 big2.bin store\n");
    ToolRun r = Vyrwad(dir, "create " + Quote(dir.File("big.wad")) + " " + Quote(dir.File("big.txt")));
    EXPECT_EQ(r.status, 1);
    // 2 × 2200000000 = 4400000000 bytes, above the 4294967296 that 32-bit offsets can reach.
    EXPECT_NE(r.err.find("larger than 4 GB, the most its 32-bit offsets can address (the stored entries alone have "
                         "4400000000 bytes)"),
              std::string::npos)
        << r.err;
    // The refusal leaves neither the archive nor its temporary file.
    EXPECT_FALSE(FileExists(dir.File("big.wad")));
    EXPECT_FALSE(FileExists(dir.File("big.wad.tmp")));
}
