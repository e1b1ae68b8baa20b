#pragma once

namespace tavimo::engine {

class FrameLoop;

// What a platform gives the frame loop: its events, drawing, and the wait between frames.
class PlatformBackend {
public:
    virtual ~PlatformBackend() = default;
    // Delivers pending platform events (going to the background, quitting, input) to the loop.
    virtual void PollEvents(FrameLoop& loop) = 0;
    // Shows the finished frame.
    virtual void Present(FrameLoop& loop) = 0;
    // Returns when the next frame is due.
    virtual void WaitForNextFrame(FrameLoop& loop) = 0;
};

} // namespace tavimo::engine
