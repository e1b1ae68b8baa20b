/*
 * Builds dotted store keys from a sheet's root, a row id and a column name, and reads the app's
 * store through them. The keys have the form that TSV writes, so a sheet has to be loaded before
 * its cells hold content. Text, list and number accessors go through Cell and membership tests
 * through Lists, while the providers and the intro selector just carry a key for later reads.
 */
#include "model/sheet.h"

#include <algorithm>

#include "model/globals.h"

namespace MERAK::Common::Model {
namespace {

// An empty column gives the row's own key, where TSV puts a "value" column: "sheet.common_words",
// "hi" and "" give "sheet.common_words.hi".
std::string CellKey(std::string_view root, std::string_view id, std::string_view column) {
    std::string key(root);
    key.append(".").append(id);
    if (!column.empty()) key.append(".").append(column);
    return key;
}

template <typename T> T Cell(std::string_view root, std::string_view id, std::string_view column) {
    return Globals::Instance().Get<T>(CellKey(root, id, column));
}

// The root key itself holds the row ids in file order, so this is a linear search for an exact,
// case-sensitive match.
bool Lists(std::string_view root, std::string_view id) {
    std::shared_ptr<TextList> ids = Globals::Instance().Get<std::shared_ptr<TextList>>(root);
    return std::find(ids->begin(), ids->end(), id) != ids->end();
}

} // namespace

std::shared_ptr<SimpleDataProvider> Sheet::Configs() {
    return std::make_shared<SimpleDataProvider>(std::string(configs));
}

// The id is not checked against the sheet here; Exists does that. For the id "a1" the provider
// maps "this.text" to "sheet.lessons.a1.text", the key that Text reads.
std::shared_ptr<SimpleDataProvider> Sheet::Lessons::Get(std::string_view id) {
    return std::make_shared<SimpleDataProvider>(CellKey(lessons, id, ""));
}

bool Sheet::Lessons::Exists(std::string_view id) {
    return Lists(lessons, id);
}
std::string Sheet::Lessons::Text(std::string_view id) {
    return Cell<std::string>(lessons, id, "text");
}
TextList Sheet::Lessons::Tags(std::string_view id) {
    return Cell<TextList>(lessons, id, "tags");
}
bool Sheet::Lessons::Locked(std::string_view id) {
    return Cell<bool>(lessons, id, "locked");
}

TextList Sheet::Accents::Intended(std::string_view id) {
    return Cell<TextList>(accents, id, "intended");
}
TextList Sheet::Accents::Mistakes(std::string_view id) {
    return Cell<TextList>(accents, id, "mistakes");
}
TextList Sheet::Accents::Practice(std::string_view id) {
    return Cell<TextList>(accents, id, "practice");
}
TextList Sheet::Accents::Dialects(std::string_view id) {
    return Cell<TextList>(accents, id, "dialects");
}
TextList Sheet::Accents::NativeLanguage(std::string_view id) {
    return Cell<TextList>(accents, id, "dialects");
}
float Sheet::Accents::Probability(std::string_view id) {
    return Cell<float>(accents, id, "probability");
}
float Sheet::Accents::Decay(std::string_view id) {
    return Cell<float>(accents, id, "decay");
}
TextTable Sheet::Accents::Words(std::string_view id) {
    return Cell<TextTable>(accents, id, "words");
}

std::string Sheet::CommonWords::Get(std::string_view id) {
    return Cell<std::string>(common_words, id, "");
}

std::string Sheet::Dialects::SystemLanguage(std::string_view id) {
    return Cell<std::string>(dialects, id, "string_language");
}
std::string Sheet::Dialects::TranslationLanguage(std::string_view id) {
    return Cell<std::string>(dialects, id, "translation_language");
}
std::string Sheet::Dialects::IntroVideo(std::string_view id) {
    return Cell<std::string>(dialects, id, "intro_video");
}

Sheet::IntroSelector Sheet::Intros::Get(std::string_view language) {
    // With "de" in the sheet's id list the root is "sheet.intros.de", otherwise
    // "sheet.intros.default", so the sheet has to supply a row with the id "default".
    return IntroSelector(
        CellKey(intros, Lists(intros, language) ? language : std::string_view("default"), ""));
}

} // namespace MERAK::Common::Model
