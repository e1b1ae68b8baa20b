#pragma once

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "accents/voice_print_data.h"
#include "engine/ui/geometry.h"
#include "views/data_listener.h"

namespace MERAK::LQ {

// The flat voice print: one dot per phoneme in concentric rings filling the widget on its object
// (see VoicePrintRing), coloured by accuracy and sized by coverage. Dots are copies of the scene
// `dotTemplate` (a disc sprite). A change of a dot's coverage or accuracy makes it swell and settle
// at its new size after a random delay. The dots move only when the widget's box changes.
class VoicePrintView : public Common::Views::DataView {
public:
    struct PhonemeUpdate {
        int index = 0;
        float position = 0; // seconds since the animation began
        float start = 0;
        float stop = 0;
        float coverageLow = 0;
        float coverageHigh = 0;
    };

    std::string dotTemplate = "widgets/voice_print_dot";
    float smallestSize = 0.4f;

    // Read by tests and the text tree: the dots' objects in phoneme order, the ring counts, the size.
    const std::vector<tavimo::engine::GameObject*>& prints() const { return prints_; }
    const std::vector<int>& circles() const { return circles_; }
    float elementSize() const { return elementSize_; }
    const std::map<int, PhonemeUpdate>& phonemeUpdates() const { return phonemeUpdates_; }

    // size(c) of the layout: round(elementSize × smallestSize + elementSize × c × (1 - smallestSize)).
    int DotSize(float coverage) const;

protected:
    void OnBound() override;
    void OnFrame() override;

private:
    void OnVoicePrint(const std::shared_ptr<VoicePrintData>& snapshot);
    void LayOut();
    void SetDotSize(int index, float size);

    std::vector<tavimo::engine::GameObject*> prints_;
    std::vector<int> circleCapacities_;
    std::vector<int> circles_;
    std::vector<tavimo::engine::ui::Point> centres_;
    float elementSize_ = 0;
    tavimo::engine::ui::Rect prevDimensions_;
    std::shared_ptr<VoicePrintData> prevVoice_;
    std::map<int, PhonemeUpdate> phonemeUpdates_;
    std::mt19937 random_{std::random_device{}()};
};

} // namespace MERAK::LQ
