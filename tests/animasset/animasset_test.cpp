// animasset_test.cpp -- frame tables and overlays from their text form: every form compiles to
// a record the engine accepts and dumps back to text that compiles to the same bytes; bad
// sources get file:line errors; the tool's frametable, overlay and dump commands.
#include "tests/support/support.h"
#include "tools/assetlib/animrec.h"

#include <gtest/gtest.h>

#include <stdlib.h>

namespace {

// Each construct the parser accepts appears here: header keys, states with box, sound and 2d
// tracks, nested mux8, frame and subframe blocks, the "of" forms with empty bodies, a hex value
// and trailing # comments. State 1 is left out, so the written table has a gap that the dump must
// reproduce.
const char* const kTable = R"(frametable   # every form of the text
id 1000
palette 5
bitmap 100
flags 3
reserved 0x12345678

state 0
  duration 1000
  next 2
  reserved 9
  track box
    box -8 -16 0 8 0 4
  end
  track sound
    subframe
      sound 500 100 1
      sound 0x1F5 90 2
    end
  end
  track 2d
    mux8
      frame item 7
        subframe
          mipmap 102 8 16
          mipmap 103 -8 16 0 7
        end
      end
      frame
        subframe of mipmap
        end
      end
    end
    mux8 of frame
    end
  end
end

state 2
  duration 300
  next 0
  sync position
  track 3d of voxel
  end
end
)";

// Every header key comes before the first object, as the parser requires. The first object has a
// quoted name with a blank, a negative Y and a 16-bit parameter at 65535. The second object gives
// only its position, which is the one key an object cannot omit.
const char* const kOverlay = R"(overlay
script 2
palette 7
cursor 8
font 9
window 800 600
area 320 200
flags 0xf4
param1 11
reserved 513

object "start button"   # names may hold blanks
  position 320 -200 10
  frametable 1000
  states 0 0 0 1 0 2 1
  params 1 2 3 4 5 6
  params16 7 8 9 10 11 65535
end
object cursor
  position 0 0 0
  flags 4
end
)";

// Runs the vyrasset build tool with one argument string and returns what RunBuildProgram reports.
// The callers compare that result with 0, 1 and 2 and wrap each path in single quotes themselves.
int Tool(const std::string& args)
{
    return RunBuildProgram("vyrasset", args);
}

}  // namespace

TEST(AnimationText, SourcesCompileAndDumpBackToTheSameBytes)
{
    std::string error;
    VyrFTblSource ftbl;
    // The ftbl, ovl and error objects are reused by the dump round trip below. So the compiled
    // records are checked here, before those objects are overwritten.
    ASSERT_TRUE(VyrParseFrameTable(kTable, "walk.ftbl", ftbl, error)) << error;
    VyrBytes table = VyrWriteFrameTable(ftbl);
    ASSERT_TRUE(VyrFrameTableValidate(table.data(), unsigned(table.size())));
    const VyrFrameTable* pRoot = reinterpret_cast<const VyrFrameTable*>(table.data());
    // Three state slots cover states 0 to 2. The absent state still takes a slot, and its offset
    // of 0 marks it missing.
    EXPECT_EQ(pRoot->m_StateCount, 3u);
    EXPECT_EQ(pRoot->GetStateOffsets()[1], 0u);  // state 1 is absent
    // The header's byte size must equal the whole written buffer, not just the header.
    EXPECT_EQ(pRoot->m_ByteSize, table.size());
    EXPECT_EQ(pRoot->m_InternalID, 1000u);
    EXPECT_EQ(pRoot->m_Reserved, 0x12345678u);
    // The state record is reached through its offset in the table, which shows that a per-state
    // reserved value (9 in the source) survives writing.
    EXPECT_EQ(reinterpret_cast<const VyrFrameTableState*>(&table[pRoot->GetStateOffsets()[0]])->m_Reserved, 9u);

    VyrOverlaySource ovl;
    ASSERT_TRUE(VyrParseOverlay(kOverlay, "menu.ovl", ovl, error)) << error;
    VyrBytes overlay = VyrWriteOverlay(ovl);
    // Receives the validator's message if it refuses the record; its capacity is passed as an int.
    char why[160];
    ASSERT_TRUE(VyrOverlayValidate(overlay.data(), overlay.size(), 1, why, int(sizeof(why))));
    EXPECT_EQ(ovl.Objects[0].Name, "start button");
    EXPECT_EQ(ovl.Objects[0].Y, -200);
    EXPECT_EQ(ovl.Objects[0].Param16[5], 65535);
    EXPECT_EQ(reinterpret_cast<const VyrOverlayFileHeader*>(overlay.data())->m_Reserved, 513u);

    // Each record is dumped to text, the text is parsed again under the name "dump", and the
    // rewritten bytes must equal the original. So the dump has to keep every field, reserved
    // values and the missing state included.
    for (const VyrBytes* pRecord : {&table, &overlay}) {
        std::string text;
        ASSERT_TRUE(VyrDumpRecord(*pRecord, text, error)) << error;
        VyrBytes again;
        // The pointer comparison picks the parser that matches the record kind. A failure prints
        // the dumped text so the unparsable line can be seen.
        if (pRecord == &table) {
            ASSERT_TRUE(VyrParseFrameTable(text, "dump", ftbl, error)) << error << "\n" << text;
            again = VyrWriteFrameTable(ftbl);
        } else {
            ASSERT_TRUE(VyrParseOverlay(text, "dump", ovl, error)) << error << "\n" << text;
            again = VyrWriteOverlay(ovl);
        }
        EXPECT_EQ(again, *pRecord) << text;
    }
}

// Each case parses a small broken source under the file name "f". Parsing must fail, and the error
// must contain the expected text, which is usually prefixed "f:N:" with the 1-based line of the
// problem. The unclosed block and the missing next state are only found at the end of the text, so
// their expected texts carry no line prefix.
TEST(AnimationText, BadSourcesNameTheirLine)
{
    // Builds a 64-character object name, one more than the 63 that the expected message allows.
    const std::string longName = "overlay\nobject " + std::string(64, 'n') + "\n";
    const struct {
        bool Overlay;
        const char* Text;
        const char* Error;
    } cases[] = {
        {false, "state 0\n", "f:1: a frame table source begins with the line 'frametable'"},
        {false, "frametable\nid 1\n", "f:2: the frame table has no state"},
        {false, "frametable\nstate 0\n duration 5\n next 0\n track 2d\n  mipmap 1 2\n end\nend\n",
         "f:6: 'mipmap' takes 3 values"},
        {false, "frametable\nstate 0\n duration 5\n next 0\n track 2d\n  mipmap 1 2 3\n  sound 1 2 3\n",
         "f:7: every record of a node is of one kind"},
        {false, "frametable\nstate 0\n duration 5\n next 0\n track 2d\n  mipmap 1 2 x\n", "f:6: 'x' is not a number"},
        {false, "frametable\nstate 0\n duration 5\n next 0\n track 2d\n", "the text ends inside a block"},
        {false, "frametable\nstate 0\n duration 5\n next 0\n track 4d\n", "f:5: '4d' is not a track"},
        {false, "frametable\nstate 1\n duration 5\n next 1\nend\nstate 0\n", "f:6: states are given in ascending order"},
        {false, "frametable\nstate 0\n duration 5\nend\n", "f:4: a state needs its 'duration' and 'next'"},
        {false, "frametable\nstate 0\n duration 5\n next 1\nend\nstate 2\n duration 5\n next 2\nend\n",
         "state 0 names a next state the table does not have"},  // state 1 is absent
        {false, "frametable\nstate 0\n duration 99999999999\n", "f:3: '99999999999' is not a number"},
        {false, "frametable\nstate 0\n duration 5\n next 0\n track 2d\n frame\n frame\n frame\n frame\n frame\n",
         "f:10: records nest more than 4 levels"},
        {true, "overlay\nobject \"a\n", "f:2: a quoted text is not closed"},
        {true, "overlay\nobject a\n frametable 1\nend\n", "f:4: an object needs its 'position'"},
        {true, "overlay\nobject a\n position 1 2 3\nend\nobject a\n", "f:5: there is an object 'a' already"},
        {true, "overlay\nobject a\n position 1 2 3\nend\nscript 4\n", "f:5: 'script' belongs before the first object"},
        {true, longName.c_str(), "f:2: an object name has at most 63"},
        {true, "overlay\nwindow 1\n", "f:2: 'window' takes 2 values"},
    };
    // Only the parser chosen by the Overlay flag runs. The other source object stays empty.
    for (const auto& c : cases) {
        std::string error;
        VyrFTblSource f;
        VyrOverlaySource o;
        bool ok = c.Overlay ? VyrParseOverlay(c.Text, "f", o, error) : VyrParseFrameTable(c.Text, "f", f, error);
        EXPECT_FALSE(ok) << c.Text;
        // find() matches a substring, so the real message may carry more words around the expected
        // text.
        EXPECT_NE(error.find(c.Error), std::string::npos) << c.Text << "\ngot: " << error;
    }
}

// Both sources are written to a temporary directory and compiled, and both binaries are dumped,
// each with status 0. Dumping a text file, or compiling an overlay source as a frame table, gives
// 1; a missing argument gives 2.
TEST(AnimationText, ToolCompilesAndDumps)
{
    TempDir dir;
    std::string ftbl = dir.Write("walk.ftbl", kTable), ovl = dir.Write("menu.ovl", kOverlay);
    EXPECT_EQ(Tool("frametable '" + ftbl + "' '" + dir.File("walk.bin") + "'"), 0);
    EXPECT_EQ(Tool("overlay '" + ovl + "' '" + dir.File("menu.bin") + "'"), 0);
    EXPECT_EQ(Tool("dump '" + dir.File("walk.bin") + "'"), 0);
    EXPECT_EQ(Tool("dump '" + dir.File("menu.bin") + "'"), 0);
    EXPECT_EQ(Tool("dump '" + ftbl + "'"), 1);                                   // text is no record
    EXPECT_EQ(Tool("frametable '" + ovl + "' '" + dir.File("x.bin") + "'"), 1);  // wrong kind of source
    // A failed compile must leave no partial output file behind.
    EXPECT_FALSE(FileExists(dir.File("x.bin")));
    EXPECT_EQ(Tool("dump"), 2);

    // A palette dumps as the colour list that vyrasset palette reads.
    VyrBytes palette = VyrWritePalette({{255, 0, 0, 0}, {0, 16, 255, 0}});
    // A palette record dumps as one #rrggbb line per colour, so the fourth component of each
    // colour does not appear in the text.
    std::string text, error;
    ASSERT_TRUE(VyrDumpRecord(palette, text, error)) << error;
    EXPECT_NE(text.find("#ff0000\n#0010ff\n"), std::string::npos) << text;
    // This is a 3x2 bitmap whose third pixel is 0, the value shown as "key 0". It is written with
    // key RLE.
    VyrBitmapSource bitmap;
    bitmap.Width = 3;
    bitmap.Height = 2;
    bitmap.Pixels = {1, 2, 0, 4, 5, 6};
    VyrBytes record = VyrWriteBitmap(bitmap, VYR_ENCODING_RLE_KEY);
    ASSERT_TRUE(VyrDumpRecord(record, text, error)) << error;
    EXPECT_NE(text.find("size 3 2\nkey 0\nencoding key\n"), std::string::npos) << text;
    // Rows are dumped top first, two hex digits per pixel, with ".." where a pixel is transparent.
    // So the row 1 2 0 dumps as "0102..".
    EXPECT_NE(text.find("  0102..\n  040506\n"), std::string::npos) << text;
}
