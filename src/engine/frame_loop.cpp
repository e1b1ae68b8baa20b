/*
 * Drives the engine frame by frame and winds it down once on quit. A quit asked for during a frame
 * waits until that frame ends; between frames it is carried out at once. Either way SendQuitOnce
 * first runs further frames while requests finish, then closes the connections, and only then
 * tells the tree.
 */
#include "engine/frame_loop.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace tavimo::engine {
namespace {

// Live loops in construction order; loops may end in any order.
std::vector<FrameLoop*>& LiveLoops() {
    static std::vector<FrameLoop*> loops;
    return loops;
}

} // namespace

FrameLoop::FrameLoop(ObjectTree& tree, const Clock& clock, PlatformBackend* backend)
    : tree_(tree), clock_(clock), backend_(backend) {
    LiveLoops().push_back(this);
    time_ = clock_.Now();
    tasks_.BeginFrame(frame_, time_);
}

FrameLoop::~FrameLoop() {
    std::erase(LiveLoops(), this);
}

FrameLoop* FrameLoop::Active() {
    return LiveLoops().empty() ? nullptr : LiveLoops().back();
}

void FrameLoop::RunFrame() {
    if (quit_sent_) return;
    in_frame_ = true;
    if (backend_ != nullptr) backend_->PollEvents(*this);
    http_.Poll();

    double now = clock_.Now();
    // The first frame has no predecessor, so its delta is 0 however long ago the loop was
    // constructed.
    delta_ = frame_ == 0 ? 0.0 : now - time_;
    time_ = now;
    ++frame_;
    tasks_.BeginFrame(frame_, time_);

    tree_.StartAndRunFrame();
    tree_.RunLateFrame();
    tree_.RunAfterFrame();
    tasks_.ResumeDue();
    if (backend_ != nullptr) backend_->Present(*this);
    tree_.Sweep();
    in_frame_ = false;
    if (quit_requested_) SendQuitOnce();
}

void FrameLoop::Run() {
    while (!quit_sent_) {
        RunFrame();
        if (!quit_sent_ && backend_ != nullptr) backend_->WaitForNextFrame(*this);
    }
}

void FrameLoop::Pause() {
    tree_.SendPause();
}

void FrameLoop::RequestQuit() {
    quit_requested_ = true;
    if (!in_frame_) SendQuitOnce();
}

void FrameLoop::SetTargetFrameRate(int frames_per_second) {
    target_frame_rate_ = frames_per_second > 0 ? frames_per_second : 60;
}

void FrameLoop::SendQuitOnce() {
    // closing_ stops recursion: the frames run by FinishRequests see quit_requested_ still set and
    // call this method again. quit_sent_ must stay false until they are done, or RunFrame would
    // return at once.
    if (quit_sent_ || closing_) return;
    FinishRequests();
    quit_sent_ = true;
    http_.CloseAll();
    tree_.SendQuit();
    tree_.Sweep();
}

// Real time bounds the wait, whatever the loop's clock says: the network keeps real time.
void FrameLoop::FinishRequests() {
    closing_ = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kClosingGrace);
    while (http_.InFlight() > 0) {
        const std::chrono::duration<double> left = deadline - std::chrono::steady_clock::now();
        if (left.count() <= 0) break;
        // Waits at most 0.05 s at a time, so frames keep running while the network is silent.
        http_.WaitForActivity(std::min(left.count(), 0.05));
        RunFrame();
    }
    closing_ = false;
}

} // namespace tavimo::engine
