#include "services/qa_log_view.h"

#include <algorithm>

#include "engine/game_object.h"
#include "engine/scene/component_registry.h"
#include "engine/ui/grid.h"
#include "engine/ui/label.h"
#include "engine/ui/widget.h"
#include "services/qa_log.h"
#include "views/scene_template.h"

namespace MERAK::LQ {
namespace {

using tavimo::engine::GameObject;
using tavimo::engine::LogType;

// The row's own label, or the first one below it.
std::shared_ptr<tavimo::engine::ui::Label> LabelOf(GameObject& row) {
    if (auto label = row.GetComponent<tavimo::engine::ui::Label>()) return label;
    for (GameObject* child : row.Children()) {
        if (auto label = LabelOf(*child)) return label;
    }
    return nullptr;
}

} // namespace

std::string QALogView::RowText(const std::string& message, LogType type) {
    std::string text;
    for (char c : message) {
        if (c == '\t') {
            text += "    ";
        } else {
            text += c;
        }
    }
    if (type == LogType::Error) return "[CC0000]" + text + "[-]";
    if (type == LogType::Assert || type == LogType::Warning || type == LogType::Exception)
        return "[CCCC00]" + text + "[-]";
    return text;
}

void QALogView::OnFrame() {
    if (broken_ || QALog::Id() == id_) return;
    try {
        Rebuild();
    } catch (const tavimo::engine::SceneError& failure) {
        // Its own log line would change the log and bring the same failure back every frame.
        broken_ = true;
        tavimo::engine::LogError(std::string("QA LOG: the rows cannot be made: ") + failure.what());
        return;
    }
    id_ = QALog::Id();
}

void QALogView::Rebuild() {
    GameObject& table = *Object();
    for (GameObject* child : table.Children())
        child->Destroy();
    float cellHeight = 100;
    if (auto grid = table.GetComponent<tavimo::engine::ui::Grid>()) cellHeight = grid->CellHeight();
    const int rows = std::min(max, QALog::Count());
    // Newest first in child order too, so the Grid, should it reposition, keeps the same order.
    for (int i = 0; i < rows; ++i) {
        GameObject& row = views::Instantiate(table, rowTemplate, std::to_string(i));
        if (auto* widget = tavimo::engine::ui::WidgetOf(row))
            widget->SetPosition(0, static_cast<float>(i) * cellHeight);
        const QALog::LogEntry entry = QALog::Get(i);
        if (auto label = LabelOf(row)) label->SetText(RowText(entry.message, entry.logType));
    }
}

} // namespace MERAK::LQ
