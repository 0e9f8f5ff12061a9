// blockrend.h -- for the window display's game tests: "TestBlockRenderer", a rendering engine
// that draws a fixed picture (two blocks on colour 0), and that picture's pixels. The same
// source is linked into the tests and built as the plug-in libvyrtestblocks.so, which the game
// host loads with --plugin. Builds on the rendering engine and display bases and the render
// buffer.
#ifndef VYR_TESTS_BLOCKREND_H
#define VYR_TESTS_BLOCKREND_H

#include "vyrcore/renderer/renderer.h"

#include <stdint.h>

// The picture: colour 255 (16 x 8 at 8, 8) and colour 7 (8 x 8 at 40, 20) on colour 0.
struct TestBlock {
    int X, Y, W, H;
    uint8_t Colour;
};
const TestBlock kTestBlocks[] = {{8, 8, 16, 8, 255}, {40, 20, 8, 8, 7}};

// The colour index of picture pixel (x, y).
inline int TestBlockPixel(int x, int y)
{
    for (const TestBlock& b : kTestBlocks)
        if (x >= b.X && x < b.X + b.W && y >= b.Y && y < b.Y + b.H)
            return b.Colour;
    return 0;
}

class TestBlockRenderer : public VyrRenderingEngine {
    VYR_DECLARE_CLASS(TestBlockRenderer)
protected:
    // Clears the render buffer to colour 0 and draws the blocks; the whole picture is copied.
    enumOK Render(VyrWorld* pWorld, VyrDisplay* pDisplay) override;
};

#endif
