#pragma once

#include <map>
#include <string>

#include "engine/component.h"
#include "engine/ui/motion.h"

namespace tavimo::engine::ui {

// Named clips of known length, each a motion of the widget on its object: "in", "out", "fromX",
// "toY" and so on. One clip plays at a time; playing another stops the first where it is.
class Animation : public Component {
public:
    struct Clip {
        float length = 0.3f; // seconds
        Motion motion;
    };

    void AddClip(std::string name, Clip clip) { clips_[std::move(name)] = std::move(clip); }
    bool HasClip(const std::string& name) const { return clips_.contains(name); }
    // Seconds; 0 for an unknown clip.
    float ClipLength(const std::string& name) const;

    // Starts a clip from its beginning; false (and nothing changes) for an unknown clip.
    bool Play(const std::string& name);
    void Stop();
    bool IsPlaying() const { return !playing_.empty(); }
    bool IsPlaying(const std::string& name) const { return playing_ == name; }

protected:
    void OnFrame() override;
    void OnDisable() override { Stop(); }

private:
    std::map<std::string, Clip> clips_;
    std::string playing_;
    float time_ = 0;
};

} // namespace tavimo::engine::ui
