#pragma once

#include <string>

#include "engine/component.h"
#include "engine/log.h"

namespace MERAK::LQ {

// The QA log page: once per frame, when the QA log has changed since it last looked, its rows (copies
// of the scene `rowTemplate`, named by their position) are made again for the newest `max` entries,
// newest first and `cellHeight` of the Grid on this object apart. A row's label shows the message,
// tabs as four spaces, red for errors and yellow for asserts, warnings and exceptions. A row
// template that cannot be built is logged once and the page stays empty. Main thread only.
class QALogView : public tavimo::engine::Component {
public:
    std::string rowTemplate = "widgets/qa_log_row";
    int max = 20;

    // The QA log's id shown now; -1 before the first frame.
    int id() const { return id_; }

    // The label text of one entry.
    static std::string RowText(const std::string& message, tavimo::engine::LogType type);

protected:
    void OnFrame() override;

private:
    void Rebuild();

    int id_ = -1;
    bool broken_ = false; // the row template cannot be built
};

} // namespace MERAK::LQ
