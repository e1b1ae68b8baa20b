#pragma once

namespace tavimo::engine::ui {

// The reading direction of the interface. Right to left mirrors every widget's place within its
// parent (a label's own children, placed in its text's coordinates, excepted) and swaps the Left and
// Right alignments of labels and the fill origins of sprites; texts themselves arrive prepared in
// display order. Main thread only.
class ReadingDirection {
public:
    static bool RightToLeft() { return rightToLeft_; }
    static void SetRightToLeft(bool rightToLeft) { rightToLeft_ = rightToLeft; }

private:
    static inline bool rightToLeft_ = false;
};

} // namespace tavimo::engine::ui
