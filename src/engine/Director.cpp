/*
 * Drives the application frame by frame: step() runs the tasks other threads have posted, then
 * gives the scheduled nodes of the running scene their fixed update. Only the posted queue is
 * guarded by a mutex; scene, schedule and settings are touched without a lock and belong to the
 * main thread. letterbox() and windowToDesign() form a pair and must be given the same window size
 * and scaling choice to agree.
 */
#include "engine/Director.h"

#include <algorithm>

#include "engine/Node.h"

namespace engine {

Director& Director::instance() {
    // Never destroyed: nodes held by statics may still unschedule themselves at exit.
    static Director* director = new Director();
    return *director;
}

// Whichever thread first calls instance() counts as the main thread until setMainThread() or
// reset() says otherwise.
Director::Director() : main_thread_(std::this_thread::get_id()) {}

// The tighter axis decides the scale: 480x800 in a 1080x1920 window gives min(2.25, 2.4) = 2.25,
// so 1080x1800 with 60-pixel bars above and below. With integer_scale it becomes 2, so 960x1600 at
// (60, 160).
Rect Director::letterbox(int window_width, int window_height, bool integer_scale) const {
    if (window_width <= 0 || window_height <= 0 || design_.width <= 0 || design_.height <= 0) return {};
    float w = static_cast<float>(window_width), h = static_cast<float>(window_height);
    float scale = std::min(w / design_.width, h / design_.height);
    // Below 1 the fraction is kept, since rounding down would give 0 and an empty picture.
    if (integer_scale && scale >= 1) scale = std::floor(scale);
    float shown_w = design_.width * scale, shown_h = design_.height * scale;
    return {(w - shown_w) / 2, (h - shown_h) / 2, shown_w, shown_h};
}

bool Director::windowToDesign(Vec2f window, int window_width, int window_height, Vec2f* design,
                              bool integer_scale) const {
    Rect box = letterbox(window_width, window_height, integer_scale);
    // Leaves before the division by a zero scale; `design` is then not written, whereas a point in
    // a bar is still stored.
    if (box.width <= 0 || box.height <= 0) return false;
    float scale = box.width / design_.width;
    // Window y runs down from the top, design y up from the bottom.
    Vec2f p{(window.x - box.x) / scale, design_.height - (window.y - box.y) / scale};
    if (design) *design = p;
    return p.x >= 0 && p.x <= design_.width && p.y >= 0 && p.y <= design_.height;
}

void Director::runWithScene(const std::shared_ptr<Scene>& scene) { scene_ = scene; }

void Director::step() {
    runPosted();
    if (animating_) {
        stepping_ = true;
        // Nodes scheduled during this step start on the next one.
        size_t count = scheduled_.size();
        for (size_t i = 0; i < count; ++i) {
            // Indexed, not iterated: an update may schedule nodes, and the growing vector can move
            // its storage.
            Node* node = scheduled_[i];
            if (node && node->isRunning()) node->update(kStep);
        }
        stepping_ = false;
        std::erase(scheduled_, nullptr);
    }
    ++frames_;
}

void Director::runOnMainThread(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(posted_mutex_);
    posted_.push_back(std::move(task));
}

void Director::runPosted() {
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(posted_mutex_);
        tasks.swap(posted_);
    }
    // Run with the lock released, so a task may post another without deadlock; that one waits for
    // the next call.
    for (auto& task : tasks) task();
}

void Director::collect(DrawList& list) const { collectScene(scene_, list); }

// Scheduling twice keeps the first position. The list holds raw pointers, so a node must be
// unscheduled before it is destroyed.
void Director::schedule(Node* node) {
    if (std::find(scheduled_.begin(), scheduled_.end(), node) == scheduled_.end()) scheduled_.push_back(node);
}

void Director::unschedule(Node* node) {
    auto it = std::find(scheduled_.begin(), scheduled_.end(), node);
    if (it == scheduled_.end()) return;
    // While stepping, the loop is walking the list: leave a hole, swept after the step.
    if (stepping_)
        *it = nullptr;
    else
        scheduled_.erase(it);
}

void Director::reset() {
    dispatcher_.reset();
    dispatcher_.setObserver(nullptr);
    dispatcher_.setInterceptor(nullptr);
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(posted_mutex_);
        tasks.swap(posted_);
    }
    // Drops the tasks without running them, outside the lock because destroying what they captured
    // may run other code.
    tasks.clear();
    scene_.reset();
    scheduled_.clear();
    design_ = {480, 800};
    integer_scale_ = false;
    interval_ = 1.0 / 60.0;
    animating_ = true;
    ended_ = false;
    frames_ = 0;
    main_thread_ = std::this_thread::get_id();
}

}  // namespace engine
