#pragma once

#include <string>

#include "views/data_listener.h"

namespace MERAK::LQ::views {

// A progress ring or bar: on a float p of `variable`, the sprite `foreground` fills p and the sprite
// `background` 1 - p (object paths from this object).
class CircleProgress : public Common::Views::DataView {
public:
    std::string variable;
    std::string foreground;
    std::string background;

protected:
    void OnBound() override;

private:
    void OnProgress(const float& progress);
};

// Points its object's data-provider parent at a lesson: data -> `dataPrefix` + the text of `dataId`,
// results -> `resultId`. A prefix lets a variable that holds a lesson id ("sheet.lessons." + it)
// serve as well as one that holds a data key.
class ContentProvider : public Common::Views::DataView {
public:
    std::string dataId;
    std::string dataPrefix;
    std::string resultId;

protected:
    void OnBound() override;

private:
    void OnData(const std::string& root);
};

} // namespace MERAK::LQ::views
