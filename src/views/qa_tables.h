#pragma once

#include <cstdint>
#include <string>

#include "model/enum_info.h"
#include "views/data_listener.h"

namespace MERAK::LQ {

// The QA table of accents: one row per accent of "sheet.accents" (a copy of the scene
// `rowTemplate`), bound to "this.sheet." (the sheet row) and "this.runtime." (the accent's published
// statistics), laid out by the Grid on this object and sorted by "runtime.qa.accents.sort_order".
class QAAccentsView : public Common::Views::DataView {
public:
    enum class SortOrder : std::int32_t { ID = 0, PROGRESS = 1, NEXT = 2 };

    std::string rowTemplate = "widgets/qa_accent_row";

protected:
    void OnBound() override;

private:
    void OnSortOrder(const Common::Model::Value& order);
};

// The QA table of dialects: one row per dialect of "sheet.dialects", bound to "this.sheet." and
// "this.runtime." ("this.runtime.active" is the dialect's switch).
class QADialectsView : public Common::Views::DataView {
public:
    std::string rowTemplate = "widgets/qa_dialect_row";

protected:
    void OnBound() override;
};

inline const Common::Model::EnumInfo& DescribeEnum(QAAccentsView::SortOrder) {
    static const Common::Model::EnumInfo info("SortOrder", {{0, "ID"}, {1, "PROGRESS"}, {2, "NEXT"}});
    return info;
}

} // namespace MERAK::LQ
