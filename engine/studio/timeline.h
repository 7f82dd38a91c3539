#pragma once
// Timelines of studio files: key frames per named node at 60 frames per
// second and frame events (format in docs/scene-files.md). A timeline is an
// action: run it on the root of the tree it animates, then choose what to play.
//
// loadTimeline (timeline_reader.h) reads one from a file:
//
//   auto t = eng::loadTimeline("Loading/Box.csb");
//   box->runAction(t);
//   t->setFrameEventCallFunc([](const eng::FrameEvent& e) { ... });
//   t->gotoFrameAndPlay(0, 90, false);
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/actions/action.h"
#include "engine/scene/node.h"

namespace eng {

struct FrameEvent {
    int frameIndex = 0;
    std::string event;
    int getFrameIndex() const { return frameIndex; }
    const std::string& getEvent() const { return event; }
};

struct TimelineKey {
    int frame = 0;
    std::optional<Vec2> position;
    std::optional<Vec2> scale;      // (x, y)
    std::optional<float> rotation;  // degrees clockwise
    std::optional<int> opacity;     // 0..255
    std::optional<bool> visible;
};

struct TimelineTrack {
    std::string nodeName;
    std::vector<TimelineKey> keys;  // sorted by frame
};

struct TimelineData {
    std::string source;  // the file it came from, for log lines
    int duration = 0;  // last frame
    std::vector<TimelineTrack> tracks;
    std::vector<FrameEvent> events;  // sorted by frame, file order within a frame
};

class ActionTimeline : public Action {
public:
    static constexpr int kFramesPerSecond = 60;
    using FrameEventCallback = std::function<void(const FrameEvent&)>;

    static RefPtr<ActionTimeline> create(TimelineData data);

    // Plays frames start..end (clamped to 0..duration); once or looping.
    void gotoFrameAndPlay(int startFrame, int endFrame, bool loop);
    void gotoFrameAndPlay(int startFrame, bool loop) { gotoFrameAndPlay(startFrame, data_.duration, loop); }
    // Shows one frame and stays there (no events); the timeline must be running on its node.
    void gotoFrameAndPause(int frame);
    void pause() { playing_ = false; }
    void resume() { playing_ = true; }
    bool isPlaying() const { return playing_; }
    int getCurrentFrame() const { return currentFrame_; }
    int getStartFrame() const { return start_; }
    int getEndFrame() const { return end_; }
    int getDuration() const { return data_.duration; }
    bool isLooping() const { return loop_; }
    const TimelineData& getData() const { return data_; }

    void setFrameEventCallFunc(FrameEventCallback cb) { eventCallback_ = std::move(cb); }
    void clearFrameEventCallFunc() { eventCallback_ = nullptr; }

    // Values of a track at a frame (what the timeline sets there).
    static TimelineKey sample(const TimelineTrack& track, int frame);

    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;  // not meaningful: a copy
    // Never: a timeline that played to its end stays on its node (idle), so
    // that it can be played again; it goes when the node leaves or it is stopped.
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;

private:
    explicit ActionTimeline(TimelineData data);
    void bindTracks();
    void applyFrame(int frame);
    bool showFrame(int frame);

    TimelineData data_;
    // Node per track, found in the target's tree when the timeline starts;
    // held so that a node removed by code while the timeline plays stays valid.
    std::vector<RefPtr<Node>> bound_;
    FrameEventCallback eventCallback_;
    int start_ = 0, end_ = 0, currentFrame_ = 0;
    bool loop_ = false;
    bool playing_ = false;
    bool pendingStart_ = false;  // the next step shows the start frame
    double elapsedSeconds_ = 0;  // since the start frame was shown
    long long framesShown_ = 0;  // frames shown since play began
    uint64_t generation_ = 0;    // bumped when a call changes what plays
};

}  // namespace eng
