#pragma once
// Runs the one scene: a fixed step of exactly 1/60 s per frame, whatever the wall clock says
// (a slow machine slows the game, it never takes a bigger step).
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Events.h"
#include "engine/Math.h"
#include "engine/Scene.h"

namespace engine {

class Director {
public:
    static Director& instance();

    static constexpr float kStep = 1.0f / 60.0f;

    // The design area is shown whole: scaled to fit the window, aspect kept, letterboxed.
    void setDesignResolution(float width, float height) { design_ = {width, height}; }
    Size getDesignResolution() const { return design_; }
    // Where the design area lands in a window of the given pixel size (letterbox rectangle,
    // top-left origin in window pixels).
    Rect letterbox(int window_width, int window_height, bool integer_scale = false) const;
    // Window pixel → design units (origin bottom-left); false when the point is in a bar.
    bool windowToDesign(Vec2f window, int window_width, int window_height, Vec2f* design,
                        bool integer_scale = false) const;
    // The player's choice of whole-number scaling (crisp pixels, wider bars); the desktop
    // backend letterboxes by it and remembers it.
    void setIntegerScale(bool on) { integer_scale_ = on; }
    bool integerScale() const { return integer_scale_; }

    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }

    void runWithScene(const std::shared_ptr<Scene>& scene);
    const std::shared_ptr<Scene>& getRunningScene() const { return scene_; }

    // Stopping the frame loop freezes updates; the backend keeps handling events.
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }

    // Asks the application to end after the current frame.
    void end() { ended_ = true; }
    bool hasEnded() const { return ended_; }

    // One frame: main-thread tasks posted by workers (HTTP completions, audio finishes),
    // then, while animating, every scheduled update with dt = kStep in scheduling order.
    // Only nodes in the running scene are updated; one unscheduled or destroyed during the
    // step is not called again, and one scheduled during it starts with the next step.
    void step();
    uint64_t frames() const { return frames_; }

    // Thread-safe: runs `task` on the main thread at the start of the next step.
    void runOnMainThread(std::function<void()> task);
    // Runs the tasks posted so far, now, outside a frame (the app's last moments, when no frame
    // follows to deliver an answer it waits for).
    void runPostedNow() { runPosted(); }
    bool isMainThread() const { return std::this_thread::get_id() == main_thread_; }
    // Marks the calling thread as the main thread (the backend's start-up does this).
    void setMainThread() { main_thread_ = std::this_thread::get_id(); }

    EventDispatcher& getEventDispatcher() { return dispatcher_; }

    // Flattens the running scene for the renderer.
    void collect(DrawList& list) const;

    // Scheduling of Node::update; used by Node.
    void schedule(Node* node);
    void unschedule(Node* node);

    // Back to a pristine state (tests build a fresh application each time).
    void reset();

private:
    Director();
    void runPosted();

    Size design_{480, 800};
    bool integer_scale_ = false;
    double interval_ = 1.0 / 60.0;
    std::shared_ptr<Scene> scene_;
    bool animating_ = true;
    bool ended_ = false;
    uint64_t frames_ = 0;
    std::vector<Node*> scheduled_;
    bool stepping_ = false;
    std::mutex posted_mutex_;
    std::vector<std::function<void()>> posted_;
    std::thread::id main_thread_;
    EventDispatcher dispatcher_;
};

}  // namespace engine
