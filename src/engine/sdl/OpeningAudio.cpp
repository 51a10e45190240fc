#include "engine/sdl/OpeningAudio.h"

#include <chrono>

#include "engine/SilentAudio.h"

namespace engine::sdl {

OpeningAudio::OpeningAudio(std::function<std::shared_ptr<AudioEngine>()> open) : open_(std::move(open)) {}

void OpeningAudio::begin() {
    if (open_) opening_ = std::async(std::launch::async, std::move(open_));
    open_ = nullptr;
}

// The worker is waited for; a device it opened that nobody took closes with this.
OpeningAudio::~OpeningAudio() {
    if (opening_.valid()) opening_.wait();
}

bool OpeningAudio::ready() const {
    return opened_ || (opening_.valid() && opening_.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
}

std::shared_ptr<AudioEngine> OpeningAudio::take() {
    if (!opened_) {
        begin();
        opened_ = opening_.get();
        if (!opened_) opened_ = std::make_shared<SilentAudio>();
        if (paused_) opened_->pauseAll();
    }
    return opened_;
}

// Handles come from the opened engine only, so before it there is none to act on.
void OpeningAudio::setFinishCallback(int id, FinishCallback callback) {
    if (opened_) opened_->setFinishCallback(id, std::move(callback));
}

void OpeningAudio::setVolume(int id, float volume) {
    if (opened_) opened_->setVolume(id, volume);
}

void OpeningAudio::stop(int id) {
    if (opened_) opened_->stop(id);
}

void OpeningAudio::stopAll() {
    if (opened_) opened_->stopAll();
}

void OpeningAudio::pauseAll() {
    paused_ = true;
    if (opened_) opened_->pauseAll();
}

void OpeningAudio::resumeAll() {
    paused_ = false;
    if (opened_) opened_->resumeAll();
}

}  // namespace engine::sdl
