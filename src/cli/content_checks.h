#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace MERAK::LQ {
class Lexicon;
class PhonemeConverter;
}  // namespace MERAK::LQ

namespace tavimo::cli {

// One fault of the shipped content, located as precisely as the fault allows: `row` and `column` are
// empty when the fault concerns the whole sheet or the whole row.
struct ContentProblem {
    std::string sheet;   // "lessons", "accents", ...
    std::string row;     // "line 7 (general_0005)", or a row id when the row is missing
    std::string column;  // "text", "words", ...
    std::string message;
};

// "lessons, line 7 (general_0005), text: unknown word FOO".
std::string FormatProblem(const ContentProblem& problem);

// The column names and type marks of a sheet text: its first two non-empty lines split at single tabs
// (the sheet loader's own rule). None when the text has fewer than two non-empty lines.
struct SheetHeader {
    std::vector<std::string> columns;
    std::vector<std::string> types;
};
std::optional<SheetHeader> ReadSheetHeader(std::string_view text);

// Checks the nine content sheets of the assets folder (engine::Resources) against each other and
// against the dictionary: every sheet loads; lesson ids are unique and ascending under the app's
// collator; every word of every lesson, accent word, accented alternate, replacement, common word and
// the custom-input demo is in the lexicon; accents are well formed and their practice sentences exist
// and contain one of their words; intros name existing lessons; every strings row fills every language
// column; the configs rows exist and have their types; dialects and tags are consistent; every
// column has a name of its own and a known type mark (sheet_type_marks.h) that each of its cells fits.
//
// Loads the sheets into the variable store (Globals::Instance()), replacing any sheet variables loaded
// before, so it is meant for a process that does nothing else with the store (the content command,
// tests). Main thread only.
class ContentChecks {
public:
    ContentChecks(const MERAK::LQ::Lexicon& lexicon, const MERAK::LQ::PhonemeConverter& phonemes);

    // Every problem found, in sheet order; empty when the content is sound.
    std::vector<ContentProblem> Run();

private:
    bool LoadSheets();
    // Each column's name is its own and its type mark a known type; every cell of the sheet's `text`
    // holds a value of its column's type.
    void CheckDeclaredTypes(const std::string& sheet, std::string_view text, const SheetHeader& header);
    void CheckLessons();
    void CheckAccents();
    void CheckIntros();
    void CheckStrings();
    void CheckConfigs();
    void CheckDialects();
    void CheckTags();
    void CheckWordLists();

    // Adds a problem for every dictionary word of `text` (its word keys, split at their spaces) that
    // the lexicon lacks.
    void CheckWords(const std::string& sheet, const std::string& row, const std::string& column,
                    std::string_view text);
    void Report(std::string sheet, std::string row, std::string column, std::string message);

    const MERAK::LQ::Lexicon& lexicon_;
    const MERAK::LQ::PhonemeConverter& phonemes_;
    std::vector<SheetHeader> headers_;  // one per sheet, in loading order
    std::vector<ContentProblem> problems_;
};

}  // namespace tavimo::cli
