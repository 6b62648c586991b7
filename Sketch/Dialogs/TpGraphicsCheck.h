#pragma once
// The start-up check for hardware OpenGL: on a user's first start (no user-data file read), in a
// run with a display and no start-up test, it asks the platform for the OpenGL renderer once and
// warns when it is a software rasteriser (Mesa's "llvmpipe", "softpipe" or "swrast"). The
// application goes on starting whatever the answer. Main thread.

#include <string>

class TpGraphicsCheck {
public:
    // The renderer's name (GL_RENDERER of an offscreen context); empty when there is no context.
    using RendererQuery = std::string (*)();

    // Whether this start asks at all.
    static bool shouldAsk(bool firstStart, bool headless, bool testRun) { return firstStart && !headless && !testRun; }
    // Whether renderer names a software rasteriser. An empty name (no context at all) is one too:
    // there is certainly no acceleration.
    static bool isSoftwareRenderer(const std::string& renderer);
    // The check; answers whether the warning was shown.
    static bool run(bool firstStart, bool headless, bool testRun, RendererQuery query);
};
