/*
 * Fills the QA tables with one row per id of a sheet and keeps the accents table sorted. Both
 * views call BuildRows when bound, which copies the row template and binds every copy to its own
 * sheet and runtime values. The accents view then listens for the sort order and gives the grid a
 * comparison that reads its keys back through each row's data provider. The rows are built before
 * the listener is added, because its immediate first call already sorts them.
 */
#include "views/qa_tables.h"

#include "engine/game_object.h"
#include "engine/ui/grid.h"
#include "engine/ui/widget.h"
#include "views/scene_template.h"
#include "views/util.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;
using Common::Views::UIDataProviderParent;
using tavimo::engine::GameObject;

// Removes the old rows, then adds one bound row per id of `sheet`.
void BuildRows(GameObject& table, const std::string& rowTemplate, const std::string& sheet) {
    for (GameObject* child : table.Children())
        child->Destroy();
    auto ids = Globals::Instance().Get<Common::Model::TextList>("sheet." + sheet);
    // Spacing used when the table has no Grid to take a cell height from.
    float cellHeight = 100;
    if (auto grid = table.GetComponent<tavimo::engine::ui::Grid>()) cellHeight = grid->CellHeight();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        GameObject& row = views::Instantiate(table, rowTemplate, ids[i]);
        if (auto* widget = tavimo::engine::ui::WidgetOf(row)) {
            // Stacks the rows in sheet order: with a cell height of 100, the third row (i = 2)
            // goes to 200.
            widget->SetPosition(0, static_cast<float>(i) * cellHeight);
        }
        // For the sheet "accents" and an id "a1", "this.sheet.id" reads "sheet.accents.a1.id" and
        // "this.runtime.percent" reads "runtime.accents.a1.percent".
        Common::Views::Util::SetDataProviderParent(row, {{"sheet", "sheet." + sheet + "." + ids[i]},
                                                         {"runtime", "runtime." + sheet + "." + ids[i]}});
    }
}

// A row without a provider yields an empty string, 0 or false, so the comparisons still have a
// value to work with.
template <typename T> T Read(GameObject& row, const std::string& key) {
    auto parent = row.GetComponent<UIDataProviderParent>();
    return parent ? parent->Provider()->Get<T>(key) : T{};
}

// Compares as text, so an id "10" comes before "9".
bool ById(GameObject& a, GameObject& b) {
    return Read<std::string>(a, "this.sheet.id") < Read<std::string>(b, "this.sheet.id");
}

// The greater-than puts the highest percentage first.
bool ByProgress(GameObject& a, GameObject& b) {
    return Read<float>(a, "this.runtime.percent") > Read<float>(b, "this.runtime.percent");
}

// Triggered rows come first, ordered by the lowest lastTaught count, so 2 goes ahead of 5; the
// others follow by falling percentage.
bool ByNext(GameObject& a, GameObject& b) {
    bool ta = Read<bool>(a, "this.runtime.triggered");
    bool tb = Read<bool>(b, "this.runtime.triggered");
    // Settled before the other keys, so that below this point both rows are in the same group and
    // are compared by the same key.
    if (ta != tb) return ta;
    if (!ta) return ByProgress(a, b);
    return Read<std::int32_t>(a, "this.runtime.lastTaught.count") <
           Read<std::int32_t>(b, "this.runtime.lastTaught.count");
}

} // namespace

void QAAccentsView::OnBound() {
    BuildRows(*Object(), rowTemplate, "accents");
    dataProvider->AddListener("runtime.qa.accents.sort_order",
                              Globals::OnChange::Bind(Self<QAAccentsView>(), &QAAccentsView::OnSortOrder),
                              true);
}

void QAAccentsView::OnSortOrder(const Common::Model::Value& order) {
    auto grid = Object()->GetComponent<tavimo::engine::ui::Grid>();
    if (!grid) return;
    // Any other value only repositions the rows with the comparison they have.
    auto number = Common::Model::conversion::ToEnumNumber(order, Common::Model::EnumInfoOf<SortOrder>());
    if (number == static_cast<std::int32_t>(SortOrder::ID)) grid->SetCustomSort(ById);
    if (number == static_cast<std::int32_t>(SortOrder::PROGRESS)) grid->SetCustomSort(ByProgress);
    if (number == static_cast<std::int32_t>(SortOrder::NEXT)) grid->SetCustomSort(ByNext);
    grid->Reposition();
}

void QADialectsView::OnBound() {
    BuildRows(*Object(), rowTemplate, "dialects");
}

} // namespace MERAK::LQ
