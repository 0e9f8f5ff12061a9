// vyrwad_test.cpp -- the vyrwad program, run from the build's bin folder: a folder round trip
// (create, verify, extract, compare), manifests, and its refusals with a non-zero exit.
#include "tests/diskarch/archtest.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <random>

namespace {

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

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

std::string Quote(const std::string& s) { return "'" + s + "'"; }

}  // namespace

TEST(Vyrwad, FolderRoundTrip)
{
    TempDir dir;
    mkdir(dir.File("in").c_str(), 0755);
    std::mt19937 rng(11);
    std::string noise(20000, '\0');
    for (char& c : noise)
        c = char(rng());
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
    for (const auto& f : files)
        EXPECT_EQ(ReadFileText(dir.File(std::string("out/") + f.id)), f.data) << f.file;
}

TEST(Vyrwad, ManifestWithOptionsAndStartup)
{
    TempDir dir;
    mkdir(dir.File("art").c_str(), 0755);
    dir.Write("art/logo one.bmp", std::string(5000, 'L'));
    dir.Write("world.scr", "BEGIN; END;");
    dir.Write("pack.txt",
              "# the demo\n"
              "startup 0x10\n"
              "16 world.scr\n"
              "17 \"art/logo one.bmp\" store\n");
    std::string wad = dir.File("m.wad");
    ToolRun r = Vyrwad(dir, "create " + Quote(wad) + " " + Quote(dir.File("pack.txt")));
    ASSERT_EQ(r.status, 0) << r.err;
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
    const struct {
        std::string args;
        const char* message;
    } cases[] = {
        {"create " + out + " " + Quote(dir.File("dup")), "resource ID 5 is used twice"},
        {"create " + out + " " + Quote(dir.File("zero")), "resource ID 0 ($0) is reserved"},
        {"create " + out + " " + Quote(dir.File("reserved")), "is reserved"},
        {"create " + out + " " + Quote(dir.File("named")), "cannot tell the resource ID of"},
        {"create " + out + " " + Quote(dir.File("nothing-here")), "no such file or folder"},
        {"create " + out + " " + Quote(dir.File("bad.txt")), "missing-file.bin"},
        {"create " + out + " " + Quote(dir.File("badline.txt")), "bad.txt:1"},
        {"verify " + Quote(dir.File("notwad.wad")), "Unknown disk archive file format (this)"},
        {"list " + Quote(dir.File("absent.wad")), "cannot open archive"},
        {"frobnicate", "unknown command 'frobnicate'"},
        {"", "no command given"},
    };
    for (const auto& c : cases) {
        ToolRun r = Vyrwad(dir, c.args);
        EXPECT_NE(r.status, 0) << c.args;
        if (std::string(c.message) == "bad.txt:1")
            EXPECT_NE(r.err.find("badline.txt:1: expected \"ID PATH"), std::string::npos) << r.err;
        else
            EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    }
    EXPECT_FALSE(FileExists(dir.File("x.wad")));

    ToolRun help = Vyrwad(dir, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("vyrwad create OUT.wad FOLDER|MANIFEST"), std::string::npos);
}

TEST(Vyrwad, VerifyRejectsDamagedArchive)
{
    TempDir dir;
    std::vector<unsigned char> image = BuildImage({{1, std::string(100000, '\0')}, {2, "two"}}, true);
    PatchLE32(image, VyrGetLE32(image.data() + 8) + 8, 30);  // cut the compressed block short
    std::string wad = WriteImage(dir, "bad.wad", image);
    ToolRun r = Vyrwad(dir, "verify " + Quote(wad));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("Unable to decompress entry 0"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("FAILED"), std::string::npos) << r.err;
}
