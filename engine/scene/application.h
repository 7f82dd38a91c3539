#pragma once
// The application object the host drives: its notifications, and the
// attributes the surface is made with.

namespace eng {

// What the rendering surface is made with: bits per colour channel and of the
// depth and stencil buffers. The host asks the application for them
// (initSurfaceAttributes) before it makes the surface.
struct SurfaceAttributes {
    int redBits = 8, greenBits = 8, blueBits = 8, alphaBits = 8, depthBits = 24, stencilBits = 8;
};

// The one application object; the engine keeps it as the running application.
class Application {
public:
    Application();
    virtual ~Application();
    static Application* getInstance();
    virtual void initSurfaceAttributes() {}
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    static void setSurfaceAttributes(const SurfaceAttributes& a);
    static SurfaceAttributes getSurfaceAttributes();
};

}  // namespace eng
