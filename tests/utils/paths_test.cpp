// paths_test.cpp -- building paths, taking them apart, creating directory chains, opening
// files (directories made first when writing; '\' and any letter case accepted), hex dump.
#include "tests/support/support.h"
#include "vyrcore/platform/platform.h"
#include "vyrcore/utils/paths.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {
// Returns the running program's directory with its trailing '/', the prefix the relative cases
// expect. If the module name has no '/', rfind gives npos, npos + 1 wraps to 0, and the result is
// an empty string.
std::string ProgramDirectory()
{
    std::string program = VyrPlatformGetModuleFileName();
    return program.substr(0, program.rfind('/') + 1);
}

std::string Make(const char* pDir, const char* pName, const char* pExt)
{
    // The allocating form returns memory that the caller frees. A refused input gives null, which
    // becomes "<null>" so it can be compared as a string in the table.
    char* p = VyrMakeValidPathname(pDir, pName, pExt);
    std::string s = p ? p : "<null>";
    free(p);
    return s;
}
}  // namespace

TEST(VyrMakeValidPathname, BuildsDirectoryNameAndExtension)
{
    // The hook records every report, and all the successful builds below must leave it empty, as
    // checked after the loop.
    RecordingHook hook;
    struct Case {
        const char* dir;
        const char* name;
        const char* ext;
        std::string expected;
    } cases[] = {
        {"logs", "error", "log", "logs/error.log"},
        {"", "a.log", ".log", "a.log"},
        {nullptr, "errors", ".log", "errors.log"},
        {"logs/", "errors.txt", ".log", "logs/errors.txt"},
        {"logs", "ab", ".log", "logs/ab.log"},                // shorter than 4 characters
        {"C:\\game\\", "run.x", nullptr, "C:/game/run.x"},     // '\' accepted, '/' built
        {"logs", ".hidden", nullptr, "logs/.hidden"},
        {"logs", "sub\\x.log", ".log", "logssub/x.log"},      // a name with a directory is appended as is
        // A relative directory is relative to the program, not to the current directory.
        {".", "debug.log", ".log", ProgramDirectory() + "./debug.log"},
        {"./logs", "debug", ".log", ProgramDirectory() + "./logs/debug.log"},
        {nullptr, ".vyrrc", nullptr, ProgramDirectory() + ".vyrrc"},
        {"logs", nullptr, ".log", "<null>"},
    };
    // On a failure each case prints its directory and name. A null is printed as "(null)" because
    // streaming a null char pointer is undefined.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Make(c.dir, c.name, c.ext)) << (c.dir ? c.dir : "(null)") << " + "
                                                          << (c.name ? c.name : "(null)");
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();
}

TEST(VyrMakeValidPathname, CallerBufferMustHoldThePath)
{
    RecordingHook hook;
    char buffer[16];
    // "logs/errors.log" is 15 characters plus the terminating NUL. A length of 16 fits and returns
    // the caller's own buffer, while 15 is one byte short and is refused with an assertion report.
    EXPECT_EQ(buffer, VyrMakeValidPathname("logs", "errors", ".log", buffer, 16));
    EXPECT_STREQ("logs/errors.log", buffer);
    EXPECT_EQ(nullptr, VyrMakeValidPathname("logs", "errors", ".log", buffer, 15));
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, "buffer passed in is too short!")) << hook.All();
    // A zero length trips a separate assertion on the length itself, so the two reports are
    // counted independently.
    EXPECT_EQ(nullptr, VyrMakeValidPathname("logs", "errors", ".log", buffer, 0));
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, "BufferLen>0")) << hook.All();

    // Longer than the engine's paths may be: refused with a report, nothing overrun.
    hook.Clear();
    // A 600-character name is refused outright rather than copied. The report is matched only by
    // its fragment "is too long".
    std::string longName(600, 'x');
    EXPECT_EQ(nullptr, VyrMakeValidPathname("logs", longName.c_str(), ".log"));
    EXPECT_EQ(1, hook.Count("is too long")) << hook.All();
}

TEST(VyrSplitPath, TakesPathsApart)
{
    RecordingHook hook;
    struct Case {
        const char* path;
        const char* dir;
        const char* file;
        const char* ext;
    } cases[] = {
        {"C:\\x.y\\file", "C:\\x.y\\", "file", ""},  // dots left of the last separator do not count
        {"C:\\dir\\", "C:\\dir\\", "", ""},            // no file part
        {"a/b/c.txt", "a/b/", "c", ".txt"},
        {"name.tar.gz", "", "name.tar", ".gz"},
        {".profile", "", ".profile", ""},              // the first character is never an extension
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        // Each 64-byte buffer is longer than any piece in the table, so nothing is cut here;
        // cutting is checked further down.
        char dir[64], file[64], ext[64];
        EXPECT_EQ(OK, VyrSplitPath(c.path, dir, sizeof(dir), file, sizeof(file), ext, sizeof(ext))) << c.path;
        EXPECT_STREQ(c.dir, dir) << c.path;
        EXPECT_STREQ(c.file, file) << c.path;
        EXPECT_STREQ(c.ext, ext) << c.path;
    }
    const char* pFile;
    const char* pExt;
    const char* path = "C:\\dir\\";
    // The analysing form returns pointers into the path rather than copies. For a path ending in a
    // separator, both pointers come back null.
    EXPECT_EQ(OK, VyrAnalyzePath(path, pFile, pExt));
    EXPECT_EQ(nullptr, pFile);
    EXPECT_EQ(nullptr, pExt);

    // Each piece is cut to its buffer.
    char dir[4], file[4], ext[3];
    EXPECT_EQ(OK, VyrSplitPath("abcdef/ghijkl.mnop", dir, sizeof(dir), file, sizeof(file), ext, sizeof(ext)));
    EXPECT_STREQ("abc", dir);
    EXPECT_STREQ("ghi", file);
    EXPECT_STREQ(".m", ext);
    // A null buffer with length 0 skips that piece, so only the file part is written.
    EXPECT_EQ(OK, VyrSplitPath("x/y.z", nullptr, 0, file, sizeof(file), nullptr, 0));
    EXPECT_STREQ("y", file);
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();

    // With a null path the directory buffer is still set to the empty string, as the next line
    // checks.
    EXPECT_EQ(NOT_OK, VyrSplitPath(nullptr, dir, sizeof(dir), file, sizeof(file), ext, sizeof(ext)));
    EXPECT_STREQ("", dir);
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, "NULL filename in VyrSplitPath()")) << hook.All();
    EXPECT_EQ(NOT_OK, VyrAnalyzePath(nullptr, pFile, pExt));
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, "NULL filename in VyrAnalyzePath()")) << hook.All();
}

TEST(VyrCreateDirectory, MakesTheWholeChain)
{
    RecordingHook hook;
    TempDir dir;
    // The path mixes '\' and '/' and ends with a separator, yet one call creates all three levels
    // below the temporary directory.
    std::string chain = dir.Path() + "\\a\\b/c\\";
    EXPECT_EQ(OK, VyrCreateDirectory(chain.c_str()));
    EXPECT_TRUE(FileExists(dir.Path() + "/a/b/c"));
    EXPECT_EQ(OK, VyrCreateDirectory((dir.Path() + "/a/b").c_str()));  // already there
    EXPECT_EQ(NOT_OK, VyrCreateDirectory(""));
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();

    // A plain file stands where a directory would have to be made, so the chain below it fails.
    // Exactly one report, naming the full requested path, is expected.
    std::string file = dir.Write("plain", "x");
    std::string below = file + "/sub/deeper";
    EXPECT_EQ(NOT_OK, VyrCreateDirectory(below.c_str()));
    EXPECT_EQ(1, hook.Count("cannot create directory '" + below + "'")) << hook.All();
    EXPECT_EQ(1u, hook.Entries.size()) << hook.All();
}

TEST(VyrOpenFile, WritingCreatesTheDirectoryReadingFindsAnyCase)
{
    RecordingHook hook;
    TempDir dir;
    std::string name = dir.Path() + "\\a\\b\\c.txt";
    // Writing mode creates a and b before opening. The name uses '\', but the content is read back
    // through '/'.
    FILE* f = VyrOpenFile(name.c_str(), "w");
    ASSERT_NE(nullptr, f);
    fputs("content", f);
    fclose(f);
    EXPECT_EQ("content", ReadFileText(dir.Path() + "/a/b/c.txt"));

    // Upper-case names still find the lower-case directories and file on disk.
    f = VyrOpenFile((dir.Path() + "/A/B/C.TXT").c_str(), "r");
    ASSERT_NE(nullptr, f);
    fclose(f);

    // Reading never creates directories; "r+" does, as writing may follow.
    EXPECT_EQ(nullptr, VyrOpenFile((dir.Path() + "/x/y.txt").c_str(), "r"));
    EXPECT_FALSE(FileExists(dir.Path() + "/x"));
    // "r+" creates the missing directory even though opening the absent file then fails.
    EXPECT_EQ(nullptr, VyrOpenFile((dir.Path() + "/x/y.txt").c_str(), "r+"));
    EXPECT_TRUE(FileExists(dir.Path() + "/x"));
    EXPECT_TRUE(hook.Entries.empty()) << hook.All();

    // Each null argument returns null and raises its own assertion, so each is counted once.
    EXPECT_EQ(nullptr, VyrOpenFile(nullptr, "r"));
    EXPECT_EQ(nullptr, VyrOpenFile(name.c_str(), nullptr));
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, "pFilename!=0")) << hook.All();
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, "pStyle!=0")) << hook.All();
}

TEST(VyrHexDump, GroupsBytesByFourEightAndSixteen)
{
    unsigned char bytes[18];
    // The bytes run 0x00, 0x11 … 0xFF at i = 15 (15 × 17 = 255). Then i = 16 gives 272, truncated
    // to 0x10, and i = 17 gives 289, truncated to 0x21.
    for (int i = 0; i < 18; i++)
        bytes[i] = (unsigned char)(i * 17);
    testing::internal::CaptureStdout();
    VyrHexDump(bytes, 18);
    std::string out = testing::internal::GetCapturedStdout();
    char head[100];
    // The header contains the buffer's address, so the expected text is built at run time with the
    // same %p formatting.
    snprintf(head, sizeof(head), "\nHEXDUMP 18 bytes at address %p ---------------------------\n",
             static_cast<void*>(bytes));
    // Within a row, groups of four bytes are separated by two spaces and the two halves of eight
    // by " - ". The sixteenth byte ends the row, and the two leftover bytes run straight into the
    // end marker.
    EXPECT_EQ(std::string(head) +
                  "00 11 22 33  44 55 66 77 - 88 99 AA BB  CC DD EE FF \n"
                  "10 21 END OF HEXDUMP ----------------------------------------------\n\n",
              out);
}

TEST(VyrPlatformReadAt, EndOfFileIsNoErrorWhateverErrnoHeld)
{
    TempDir dir;
    FILE* f = fopen(dir.Write("short.bin", "abcd").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buffer[16];
    // errno is preset so the test shows that a read stopping at end of file reports no error,
    // whatever errno held before.
    errno = ENOENT;  // left over from an earlier call
    // The file holds 4 bytes, so reading 16 from offset 2 returns only "cd", a count of 2.
    EXPECT_EQ(VyrPlatformReadAt(f, 2, buffer, sizeof(buffer)), 2u);
    EXPECT_EQ(VyrPlatformGetLastError(), 0);
    fclose(f);
}
