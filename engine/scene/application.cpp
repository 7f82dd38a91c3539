/*
 * Holds the most recently constructed Application and the surface attributes shared by the whole
 * process.
 */
#include "engine/scene/application.h"

namespace eng {

namespace {
Application* gApplication = nullptr;
SurfaceAttributes gSurfaceAttributes;
}  // namespace

Application::Application() { gApplication = this; }
Application::~Application() {
    // Destroying an older object must not unregister a newer one.
    if (gApplication == this) gApplication = nullptr;
}
Application* Application::getInstance() { return gApplication; }
void Application::setSurfaceAttributes(const SurfaceAttributes& a) { gSurfaceAttributes = a; }
SurfaceAttributes Application::getSurfaceAttributes() { return gSurfaceAttributes; }

}  // namespace eng
