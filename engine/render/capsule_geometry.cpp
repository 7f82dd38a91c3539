/*
 * Gives a capsule's coverage at one point, and zero for a negative or NaN radius.
 */
#include "engine/render/detail/capsule_geometry.h"

#include "engine/render/capsule_layer.h"

namespace eng {

float capsuleCoverage(Vec2 p, Vec2 a, Vec2 b, float radius) {
    if (!(radius >= 0)) return 0.0f;
    return raster::detail::CapsuleGeom(a, b, radius).coverage(p.x, p.y);
}

}  // namespace eng
