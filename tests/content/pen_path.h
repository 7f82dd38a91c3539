#pragma once
// Where the demonstration's pen goes for one stroke record, frame by frame,
// as the stroke actions move it: one run per drawing item of D = time x 0.6
// seconds, progress t = elapsed / D at 1/60 s frames (the first frame at
// t = 0, the last at t = 1), a partial ellipse cut once endTime x 0.6 s have
// passed.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/actions/cardinal_spline.h"
#include "lessons/data_manager.h"

namespace content_test {

using PenRun = std::vector<eng::Vec2>;

inline std::vector<float> progressPerFrame(float seconds) {
    std::vector<float> ts;
    for (int k = 0;; ++k) {
        float t = seconds > 0 ? float(k) / 60.0f / seconds : 1.0f;
        if (t >= 1.0f - 1e-6f) {
            ts.push_back(1.0f);
            return ts;
        }
        ts.push_back(t);
    }
}

inline std::vector<PenRun> penRuns(const MyData& s) {
    std::vector<PenRun> runs;
    const float d = s.time * 0.6f;
    const std::vector<float> ts = progressPerFrame(d);
    switch (s.type) {
        case 1:
        case 4: {
            for (eng::Vec2 ax : s.pointVector) {
                PenRun run;
                for (float t : ts) {
                    if (s.type == 4 && t * d > s.endTime * 0.6f + 1e-4f) break;
                    float u = s.angle - t;
                    run.push_back({s.startPoint.x + float(double(ax.x) * std::cos(double(u) * 6.2831853)),
                                   s.startPoint.y + float(double(ax.y) * std::sin(double(u) * 6.2831852))});
                }
                runs.push_back(run);
            }
            break;
        }
        case 2: {
            // The pen is put on the start point and the first point dropped.
            PenRun run{s.startPoint};
            eng::Vec2 from = s.startPoint;
            for (size_t i = 1; i < s.pointVector.size(); ++i) {
                eng::Vec2 to = s.pointVector[i];
                for (float t : ts) run.push_back(from + (to - from) * t);
                from = to;
            }
            runs.push_back(run);
            break;
        }
        case 3: {
            const auto& p = s.pointVector;
            const int n = int(p.size());
            if (n < 2) break;
            const float delta = 1.0f / float(n - 1);
            auto at = [&](int i) { return p[size_t(std::clamp(i, 0, n - 1))]; };
            PenRun run;
            for (float t : ts) {
                int k = t >= 1.0f ? n - 1 : int(t / delta);
                float v = t >= 1.0f ? 1.0f : (t - delta * float(k)) / delta;
                run.push_back(eng::cardinalSplineAt(at(k - 1), at(k), at(k + 1), at(k + 2), 0.0f, v));
            }
            runs.push_back(run);
            break;
        }
        default:
            break;
    }
    return runs;
}

inline float distanceToSegment(eng::Vec2 p, eng::Vec2 a, eng::Vec2 b) {
    eng::Vec2 ab = b - a;
    float len2 = ab.lengthSquared();
    float t = len2 > 0 ? std::clamp((p - a).dot(ab) / len2, 0.0f, 1.0f) : 0.0f;
    return p.distance(a + ab * t);
}

}  // namespace content_test
