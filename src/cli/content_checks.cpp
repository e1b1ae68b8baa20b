/*
 * Checks the content sheets against their declared types, against each other and against the
 * lexicon, and gathers the problems in one list instead of stopping at the first. Run loads the
 * sheets into the process-wide Globals, and only if that succeeds does it start the per-sheet
 * checks, which then read cells by key. Two things are shared between the steps: the loaded
 * Globals, and headers_, which keeps one header per sheet in loading order and is read by
 * position. FormatProblem turns one problem into a line of text.
 */
#include "cli/content_checks.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <set>

#include "cli/sheet_type_marks.h"
#include "engine/collation.h"
#include "engine/resources.h"
#include "model/globals.h"
#include "model/tsv.h"
#include "model/value.h"
#include "voice/corvane.h"
#include "voice/lexicon.h"
#include "voice/phoneme_converter.h"

namespace tavimo::cli {
namespace {

using MERAK::Common::Model::Globals;
using MERAK::Common::Model::TextList;
using MERAK::Common::Model::TextTable;
using MERAK::LQ::PhonemeConverter;
using MERAK::SRQ::VoiceRecognition::Corvane;

// The shape a column loads as. It has to agree with the type a check asks Globals for: a string
// for Text, a TextList for List and a TextTable for Table.
enum class ColumnKind { Text, List, Table };

struct RequiredColumn {
    const char* name;
    ColumnKind kind;
};

struct SheetSpec {
    const char* name;
    std::vector<RequiredColumn> columns;
};

// The nine sheets in loading order, with the columns the app reads from each.
const std::vector<SheetSpec>& Sheets() {
    // The order matters beyond loading: headers_ is filled in step with this list, and
    // CheckStrings and CheckDialects take headers_[1] for the strings sheet. A sheet inserted
    // before strings would make both read the wrong header.
    static const std::vector<SheetSpec> sheets = {
        {"configs", {{"id", ColumnKind::Text}, {"value", ColumnKind::Text}}},
        {"strings", {{"id", ColumnKind::Text}}},
        {"lessons",
         {{"id", ColumnKind::Text},
          {"text", ColumnKind::Text},
          {"tags", ColumnKind::List},
          {"level", ColumnKind::Text},
          {"locked", ColumnKind::Text}}},
        {"common_words", {{"id", ColumnKind::Text}, {"value", ColumnKind::Text}}},
        {"tags", {{"id", ColumnKind::Text}, {"en", ColumnKind::Text}}},
        {"accents",
         {{"id", ColumnKind::Text},
          {"intended", ColumnKind::List},
          {"mistakes", ColumnKind::List},
          {"probability", ColumnKind::Text},
          {"decay", ColumnKind::Text},
          {"words", ColumnKind::Table},
          {"dialects", ColumnKind::List},
          {"practice", ColumnKind::List},
          {"title", ColumnKind::Text},
          {"description", ColumnKind::Text}}},
        {"intros", {{"id", ColumnKind::Text}, {"lessons", ColumnKind::List}}},
        {"replacements", {{"id", ColumnKind::Text}, {"value", ColumnKind::Text}}},
        {"dialects",
         {{"id", ColumnKind::Text},
          {"string_language", ColumnKind::Text},
          {"translation_language", ColumnKind::Text},
          {"intro_video", ColumnKind::Text}}},
    };
    return sheets;
}

// The loader's kinds (Part of the sheet format): a reference mark wins over brackets.
ColumnKind KindOfMark(std::string_view mark) {
    if (mark.starts_with('@')) return ColumnKind::Text;
    // A mark such as [[string]] passes both tests, so the table answer is given first. A mark with
    // only one bracket, such as "[string", passes neither and counts as text.
    bool list = mark.find('[') != std::string_view::npos && mark.find(']') != std::string_view::npos;
    bool table = mark.find("[[") != std::string_view::npos && mark.find("]]") != std::string_view::npos;
    if (table) return ColumnKind::Table;
    return list ? ColumnKind::List : ColumnKind::Text;
}

const char* KindName(ColumnKind kind) {
    switch (kind) {
        case ColumnKind::List: return "a list ([...])";
        case ColumnKind::Table: return "a list of lists ([[...]])";
        case ColumnKind::Text: break;
    }
    return "plain text";
}

// Keeps empty pieces, because callers match pieces to columns by position: "a,,b" split at the
// comma gives three pieces, the middle one empty. An empty text gives one empty piece, never an
// empty list.
std::vector<std::string> SplitAt(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(separator, start);
        pieces.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return pieces;
        start = end + 1;
    }
}

std::string Sheet(std::string_view name) { return "sheet." + std::string(name); }

// The bare sheet key holds the list of row ids in sheet order, so an index into this list is the
// data row's position that RowLabel expects.
TextList Ids(std::string_view sheet) { return Globals::Instance().Get<TextList>(Sheet(sheet)); }

// Joins the parts with dots, so the text of lesson a1 is read from sheet.lessons.a1.text. Rows are
// told apart by id alone: two rows with the same id read the same cell.
std::string Cell(std::string_view sheet, const std::string& id, std::string_view column) {
    return Globals::Instance().Get<std::string>(Sheet(sheet) + "." + id + "." + std::string(column));
}

TextList ListCell(std::string_view sheet, const std::string& id, std::string_view column) {
    return Globals::Instance().Get<TextList>(Sheet(sheet) + "." + id + "." + std::string(column));
}

// Rows are numbered as the sheet's non-empty lines: the header is line 1, the types line 2.
std::string RowLabel(std::size_t position, const std::string& id) {
    return "line " + std::to_string(position + 3) + " (" + id + ")";
}

bool Contains(const TextList& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Accepts a text only if strtol uses all of it and the value fits a long: "12" gives 12, while
// "12a", "3.0" and an empty text give nothing. Leading blanks are let through, as strtol skips
// them. errno is cleared first because strtol sets it on overflow but does not reset it on
// success.
std::optional<long> ParseInteger(const std::string& text) {
    if (text.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

// The same whole-text rule for decimals. strtod also reads exponents, so "5e-1" gives 0.5, and it
// expects the decimal point of the current C locale.
std::optional<double> ParseNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

// Changes only the letters a to z; other bytes, such as those of an accented letter in UTF-8, stay
// as they are.
std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

// A pronunciation with stress digits removed, so that two spellings of one sound sequence compare equal.
std::vector<std::string> RawPronunciation(const std::vector<std::string>& tokens) {
    std::vector<std::string> raw;
    raw.reserve(tokens.size());
    for (const std::string& token : tokens) raw.push_back(PhonemeConverter::RawArp(token));
    return raw;
}

// The dictionary words of a text: its word keys, split at the spaces of keys that stand for several.
std::vector<std::string> DictionaryWords(std::string_view text) {
    std::vector<std::string> words;
    for (const std::string& key : Corvane::GetKey(text, true)) {
        // A key standing for several words, such as "A B", becomes two words that are looked up
        // separately; empty pieces from doubled spaces are dropped.
        for (std::string& part : SplitAt(key, ' ')) {
            if (!part.empty()) words.push_back(std::move(part));
        }
    }
    return words;
}

}  // namespace

std::string FormatProblem(const ContentProblem& problem) {
    std::string line = problem.sheet;
    if (!problem.row.empty()) line += ", " + problem.row;
    if (!problem.column.empty()) line += ", " + problem.column;
    return line + ": " + problem.message;
}

// Takes the first two non-empty lines and gives nothing if there are fewer. Carriage return and
// line feed each end a line; the empty stretch between them in a CRLF ending is skipped by the
// length test, so both line-ending styles give the same header.
std::optional<SheetHeader> ReadSheetHeader(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (lines.size() < 2 && start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() < 2) return std::nullopt;
    return SheetHeader{SplitAt(lines[0], '\t'), SplitAt(lines[1], '\t')};
}

ContentChecks::ContentChecks(const MERAK::LQ::Lexicon& lexicon, const PhonemeConverter& phonemes)
    : lexicon_(lexicon), phonemes_(phonemes) {}

// Starts from empty lists, so one object can be run again without carrying over old problems. The
// result is a copy of the list.
std::vector<ContentProblem> ContentChecks::Run() {
    problems_.clear();
    headers_.clear();
    // The checks below rely on the required columns and on the positions in headers_, so a failed
    // load ends the run with the load problems alone.
    if (!LoadSheets()) return problems_;
    CheckLessons();
    CheckAccents();
    CheckIntros();
    CheckStrings();
    CheckConfigs();
    CheckDialects();
    CheckTags();
    CheckWordLists();
    return problems_;
}

void ContentChecks::Report(std::string sheet, std::string row, std::string column, std::string message) {
    problems_.push_back({std::move(sheet), std::move(row), std::move(column), std::move(message)});
}

// Goes on to the next sheet after a failure, so one run reports the trouble of all sheets, and
// returns true only if none was missing, malformed or refused by the loader. What
// CheckDeclaredTypes reports does not by itself change the result, so a badly typed cell need not
// hold back the later checks.
bool ContentChecks::LoadSheets() {
    Globals& globals = Globals::Instance();
    // Clears the rows of an earlier load, since a row that has been removed from a sheet would
    // otherwise still answer to its key.
    for (const std::string& key : globals.List()) {
        if (key.starts_with("sheet.")) globals.Delete(key);
    }
    bool all_loaded = true;
    for (const SheetSpec& sheet : Sheets()) {
        std::optional<std::string> text = engine::Resources::Instance().LoadText("Generated/" + std::string(sheet.name));
        if (!text) {
            Report(sheet.name, "", "", "the sheet resource Generated/" + std::string(sheet.name) + " is missing");
            all_loaded = false;
            // An empty header takes this sheet's place, so the positions in headers_ stay in step
            // with Sheets().
            headers_.emplace_back();
            continue;
        }
        std::optional<SheetHeader> header = ReadSheetHeader(*text);
        if (!header) {
            Report(sheet.name, "", "", "the sheet needs a header line and a types line");
            all_loaded = false;
            headers_.emplace_back();
            continue;
        }
        CheckDeclaredTypes(sheet.name, *text, *header);
        for (const RequiredColumn& required : sheet.columns) {
            // Searches from the end, so of several columns with one name the last counts. The
            // index is then turned back into a forward one: with four columns and a match on the
            // last, the distance to rend is 4 and the index 3.
            auto found = std::find(header->columns.rbegin(), header->columns.rend(), required.name);
            if (found == header->columns.rend()) {
                Report(sheet.name, "line 1", required.name, "the column is missing");
                all_loaded = false;
                continue;
            }
            std::size_t index = static_cast<std::size_t>(header->columns.rend() - found) - 1;
            // A column past the end of the types line counts as text here, which satisfies a
            // required Text column; the missing mark itself is reported by CheckDeclaredTypes.
            ColumnKind kind = index < header->types.size() ? KindOfMark(header->types[index]) : ColumnKind::Text;
            if (kind != required.kind) {
                Report(sheet.name, "line 2", required.name,
                       std::string("the type mark must make the column ") + KindName(required.kind));
                all_loaded = false;
            }
        }
        // The load is tried even if a column was found wrong, and an exception from the loader
        // becomes one more problem instead of ending the run.
        try {
            MERAK::Common::Model::TSV::LoadTSV(Sheet(sheet.name), *text);
        } catch (const std::exception& failure) {
            Report(sheet.name, "", "", std::string("the sheet does not load: ") + failure.what());
            all_loaded = false;
        }
        headers_.push_back(std::move(*header));
    }
    return all_loaded;
}

// Works on the raw text, not on the loaded rows, in two passes: the first parses each column's
// type mark, the second tests the data cells against them. marks runs parallel to the columns and
// holds an empty entry where a mark is missing or unusable, so such a column is reported once and
// not again for each of its cells.
void ContentChecks::CheckDeclaredTypes(const std::string& sheet, std::string_view text, const SheetHeader& header) {
    std::set<std::string> names;
    std::vector<std::optional<SheetTypeMark>> marks;
    for (std::size_t k = 0; k < header.columns.size(); ++k) {
        const std::string& name = header.columns[k];
        if (!names.insert(name).second) Report(sheet, "line 1", name, "the column name is used by an earlier column");
        if (k >= header.types.size()) {
            Report(sheet, "line 2", name, "the column has no type mark");
            marks.emplace_back();
            continue;
        }
        std::optional<SheetTypeMark> mark = ParseTypeMark(header.types[k]);
        if (!mark) {
            Report(sheet, "line 2", name,
                   "the type mark \"" + header.types[k] +
                       "\" is no known type (string, int, float, bool, [T], [[T]], color or @sheet)");
        } else if (mark->shape == SheetTypeMark::Shape::Reference &&
                   std::none_of(Sheets().begin(), Sheets().end(),
                                [&](const SheetSpec& spec) { return mark->element == spec.name; })) {
            Report(sheet, "line 2", name, "the type mark refers to " + mark->element + ", which is no sheet");
            mark.reset();
        }
        marks.push_back(std::move(mark));
    }
    // The cells of every data row against their column's mark; rows are the lines after the two header lines.
    const auto id_column = std::find(header.columns.rbegin(), header.columns.rend(), "id");
    std::size_t line = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view content = text.substr(start, end - start);
        start = end + 1;
        // An empty line is skipped before the counter moves, so line counts non-empty lines only.
        // At the first data row the counter is 2, the test fails and leaves it at 3, and the
        // position below becomes 0.
        if (content.empty() || line++ < 2) continue;
        const std::vector<std::string> cells = SplitAt(content, '\t');
        const std::size_t position = line - 3;
        std::string id = std::to_string(static_cast<long>(position) - 1);
        if (id_column != header.columns.rend()) {
            const auto index = static_cast<std::size_t>(header.columns.rend() - id_column) - 1;
            // A row too short to reach the id column gets an empty id in its label.
            id = index < cells.size() ? cells[index] : "";
        }
        // Stops at the shorter of the two lengths: cells missing from a short row are not tested,
        // and cells beyond the last column are ignored.
        for (std::size_t k = 0; k < cells.size() && k < marks.size(); ++k) {
            if (!marks[k]) continue;
            if (std::optional<std::string> problem = CellTypeProblem(*marks[k], cells[k]))
                Report(sheet, RowLabel(position, id), header.columns[k], *problem);
        }
    }
}

// Looks up each dictionary word of a text and reports the unknown ones under the given cell. A
// text that yields no words passes without a report, so callers test for an empty text themselves.
void ContentChecks::CheckWords(const std::string& sheet, const std::string& row, const std::string& column,
                               std::string_view text) {
    for (const std::string& word : DictionaryWords(text)) {
        if (!lexicon_.SearchForPhonemes(word)) Report(sheet, row, column, "the word " + word + " is not in the lexicon");
    }
}

void ContentChecks::CheckLessons() {
    const TextList ids = Ids("lessons");
    const TextList tags = Ids("tags");
    if (ids.empty()) Report("lessons", "", "", "the sheet has no lessons");
    std::set<std::string> seen;
    for (std::size_t position = 0; position < ids.size(); ++position) {
        const std::string& id = ids[position];
        const std::string row = RowLabel(position, id);
        // The first row with an id passes and each later one is reported.
        if (!seen.insert(id).second) Report("lessons", row, "id", "the id is used by an earlier row");
        if (id.empty() || id.find('.') != std::string::npos || id.find(' ') != std::string::npos) {
            Report("lessons", row, "id", "an id must be non-empty, without dots or blanks");
        }
        // The order must be strictly ascending, so an id equal to the one just before it fails
        // here as well as in the duplicate test. The comparison uses the app's collation, which
        // can differ from byte order.
        if (position > 0 && engine::CultureCompare(ids[position - 1], id) >= 0) {
            Report("lessons", row, "id", "the id does not sort after " + ids[position - 1] + " under the app's collator");
        }
        const std::string text = Cell("lessons", id, "text");
        if (DictionaryWords(text).empty()) Report("lessons", row, "text", "the text has no words");
        CheckWords("lessons", row, "text", text);
        for (const std::string& tag : ListCell("lessons", id, "tags")) {
            if (!Contains(tags, tag)) Report("lessons", row, "tags", "the tag " + tag + " is not a row of the tags sheet");
        }
        // Both ends are allowed, and the missing value is tested first because the comparisons
        // dereference it.
        std::optional<long> level = ParseInteger(Cell("lessons", id, "level"));
        if (!level || *level < 0 || *level > 5) Report("lessons", row, "level", "the level must be an integer from 0 to 5");
        const std::string locked = Cell("lessons", id, "locked");
        // The comparison is exact, so "TRUE" or an empty cell is reported.
        if (locked != "true" && locked != "false") Report("lessons", row, "locked", "locked must be true or false");
    }
}

// Checks each accent row on its own, with the word groups before the practice lessons: the groups
// fill accent_words, and the practice test needs that set complete.
void ContentChecks::CheckAccents() {
    const TextList ids = Ids("accents");
    const TextList lessons = Ids("lessons");
    const TextList dialects = Ids("dialects");
    if (ids.empty()) Report("accents", "", "", "the sheet has no accents");
    std::set<std::string> seen;
    for (std::size_t position = 0; position < ids.size(); ++position) {
        const std::string& id = ids[position];
        const std::string row = RowLabel(position, id);
        if (!seen.insert(id).second) Report("accents", row, "id", "the id is used by an earlier row");

        std::optional<double> probability = ParseNumber(Cell("accents", id, "probability"));
        if (!probability || *probability <= 0.0 || *probability >= 1.0) {
            Report("accents", row, "probability", "the probability must be a number between 0 and 1");
        }
        std::optional<double> decay = ParseNumber(Cell("accents", id, "decay"));
        // Unlike the probability, a decay of exactly 0 is accepted.
        if (!decay || *decay < 0.0 || *decay >= 1.0) {
            Report("accents", row, "decay", "the decay must be a number from 0 up to (not including) 1");
        }

        // The teach lesson drills the first three word groups and three practice sentences.
        const TextTable groups = Globals::Instance().Get<TextTable>("sheet.accents." + id + ".words");
        if (groups.size() < 3) Report("accents", row, "words", "an accent needs at least three word groups");
        std::set<std::string> accent_words;
        for (const std::vector<std::string>& group : groups) {
            if (group.size() < 2) {
                Report("accents", row, "words", "a word group needs a word and its accented alternate");
                continue;
            }
            const std::string word = Upper(group[0]);
            const std::string alternate = Upper(group[1]);
            std::vector<std::string> keys = Corvane::GetKey(word, true);
            // The word must come back from GetKey as the same single key. One that is split or
            // rewritten is reported, and the rest of its group is skipped.
            if (keys.size() != 1 || keys[0] != word) {
                Report("accents", row, "words", "the word " + group[0] + " is not one plain word key");
                continue;
            }
            // Added before the lexicon lookups, so a word missing from the lexicon is reported for
            // that alone and still counts when a practice lesson is searched for it.
            accent_words.insert(word);
            auto own = lexicon_.SearchForPhonemes(word);
            auto accented = lexicon_.SearchForPhonemes(alternate);
            if (!own) Report("accents", row, "words", "the word " + word + " is not in the lexicon");
            if (!accented) Report("accents", row, "words", "the alternate " + alternate + " is not in the lexicon");
            if (!own || !accented) continue;
            // Compares each pronunciation of the alternate with each one of the word, so two
            // against three makes six comparisons. Stress is ignored: AH0 and AH1 count as the
            // same sound, and a pair that differs only in stress is reported. Each matching pair
            // gives its own report.
            for (const auto& accented_pronunciation : *accented) {
                for (const auto& own_pronunciation : *own) {
                    if (RawPronunciation(accented_pronunciation) == RawPronunciation(own_pronunciation)) {
                        Report("accents", row, "words",
                               "the alternate " + alternate + " sounds like the word " + word + " itself");
                    }
                }
            }
        }

        const TextList accent_dialects = ListCell("accents", id, "dialects");
        if (accent_dialects.empty()) Report("accents", row, "dialects", "an accent needs at least one dialect");
        for (const std::string& dialect : accent_dialects) {
            if (!Contains(dialects, dialect)) {
                Report("accents", row, "dialects", "the dialect " + dialect + " is not a row of the dialects sheet");
            }
        }

        const TextList practice = ListCell("accents", id, "practice");
        if (practice.size() < 3) Report("accents", row, "practice", "an accent needs at least three practice sentences");
        for (const std::string& lesson : practice) {
            if (!Contains(lessons, lesson)) {
                Report("accents", row, "practice", "the lesson " + lesson + " does not exist");
                // A lesson that does not exist has no text to search, so the test for the accent's
                // words is left out.
                continue;
            }
            std::vector<std::string> keys = Corvane::GetKey(Cell("lessons", lesson, "text"), true);
            // Whole keys are compared here, not split at spaces as in CheckWords, so a key of
            // several words does not match one of its parts.
            bool exercises = std::any_of(keys.begin(), keys.end(),
                                         [&](const std::string& key) { return accent_words.contains(key); });
            if (!exercises) Report("accents", row, "practice", "the lesson " + lesson + " holds none of the accent's words");
        }

        if (Cell("accents", id, "title").empty()) Report("accents", row, "title", "the title is empty");
        if (Cell("accents", id, "description").empty()) Report("accents", row, "description", "the description is empty");
    }
}

void ContentChecks::CheckIntros() {
    const TextList ids = Ids("intros");
    const TextList lessons = Ids("lessons");
    // A missing row has no line number, so its id stands in the row's place in the report.
    if (!Contains(ids, "default")) Report("intros", "default", "", "the fallback row default is missing");
    for (std::size_t position = 0; position < ids.size(); ++position) {
        const std::string& id = ids[position];
        const std::string row = RowLabel(position, id);
        const TextList intro = ListCell("intros", id, "lessons");
        if (intro.empty()) Report("intros", row, "lessons", "an intro needs at least one lesson");
        for (const std::string& lesson : intro) {
            if (!Contains(lessons, lesson)) Report("intros", row, "lessons", "the lesson " + lesson + " does not exist");
        }
    }
}

void ContentChecks::CheckStrings() {
    const SheetHeader& header = headers_[1];
    std::vector<std::string> languages;
    for (const std::string& column : header.columns) {
        // Every column other than these two is taken as a language, so a newly added language
        // column is checked without a change here, and each of its empty cells is reported.
        if (column != "id" && column != "value") languages.push_back(column);
    }
    if (languages.empty()) Report("strings", "line 1", "", "the sheet has no language columns");
    const TextList ids = Ids("strings");
    for (const char* required : {"i_speak", "languages"}) {
        if (!Contains(ids, required)) Report("strings", required, "", "the row is missing");
    }
    for (std::size_t position = 0; position < ids.size(); ++position) {
        const std::string& id = ids[position];
        for (const std::string& language : languages) {
            if (Cell("strings", id, language).empty()) {
                Report("strings", RowLabel(position, id), language, "the text is missing");
            }
        }
    }
}

void ContentChecks::CheckConfigs() {
    const TextList ids = Ids("configs");
    // The key stops at the row id, without the column part that Cell adds; the replacements are
    // read in the same way.
    auto value = [](const char* id) { return Globals::Instance().Get<std::string>("sheet.configs." + std::string(id)); };
    for (const char* required :
         {"custom_input_demo", "rated_phonemes", "search_phrases", "adaptive_phrase_achievement_count", "rtl_languages"}) {
        if (!Contains(ids, required)) Report("configs", required, "value", "the row is missing");
    }
    const std::string demo = value("custom_input_demo");
    if (demo.empty()) Report("configs", "custom_input_demo", "value", "the demonstration phrase is empty");
    CheckWords("configs", "custom_input_demo", "value", demo);

    const std::vector<std::string>& inventory = phonemes_.ipaPhonemes();
    std::size_t rated = 0;
    for (const std::string& symbol : SplitAt(value("rated_phonemes"), ',')) {
        if (symbol.empty()) continue;
        // Counted before the inventory test, so a list of unknown symbols is reported symbol by
        // symbol but not also as empty. For "a,,b" the count is 2. Blanks are not trimmed, so " b"
        // is searched for with its blank.
        ++rated;
        if (std::find(inventory.begin(), inventory.end(), symbol) == inventory.end()) {
            Report("configs", "rated_phonemes", "value", "the symbol " + symbol + " is not in the phoneme inventory");
        }
    }
    if (rated == 0) Report("configs", "rated_phonemes", "value", "no phoneme is rated");

    for (const char* id : {"search_phrases", "adaptive_phrase_achievement_count"}) {
        std::optional<long> number = ParseInteger(value(id));
        if (!number || *number < 1) Report("configs", id, "value", "the value must be a positive integer");
    }
}

void ContentChecks::CheckDialects() {
    const TextList ids = Ids("dialects");
    const SheetHeader& strings = headers_[1];
    if (!Contains(ids, "en")) Report("dialects", "en", "", "the row en is missing (its film is the fallback)");
    for (std::size_t position = 0; position < ids.size(); ++position) {
        const std::string& id = ids[position];
        const std::string row = RowLabel(position, id);
        const std::string language = Cell("dialects", id, "string_language");
        // The strings header also contains id, so the column search alone would accept it as a
        // language.
        if (language == "id" || !Contains(strings.columns, language)) {
            Report("dialects", row, "string_language", "the language " + language + " is not a column of the strings sheet");
        }
        if (Cell("dialects", id, "intro_video").empty()) Report("dialects", row, "intro_video", "the film name is empty");
    }
}

void ContentChecks::CheckTags() {
    const TextList ids = Ids("tags");
    for (std::size_t position = 0; position < ids.size(); ++position) {
        const std::string& id = ids[position];
        // Of a tag's names only the English one is tested.
        if (Cell("tags", id, "en").empty()) Report("tags", RowLabel(position, id), "en", "the English name is empty");
    }
}

void ContentChecks::CheckWordLists() {
    const TextList replacements = Ids("replacements");
    for (std::size_t position = 0; position < replacements.size(); ++position) {
        const std::string& id = replacements[position];
        const std::string row = RowLabel(position, id);
        // Replacements are looked up with the upper-cased token, so a lower-case id never applies.
        if (id != Upper(id)) Report("replacements", row, "id", "the id must be upper case to ever match");
        const std::string replacement = Globals::Instance().Get<std::string>("sheet.replacements." + id);
        if (replacement.empty()) Report("replacements", row, "value", "the replacement is empty");
        // A replacement may hold several words separated by spaces. Each is looked up as written,
        // without GetKey or upper-casing, and an empty piece from a doubled space is passed over.
        for (const std::string& word : SplitAt(replacement, ' ')) {
            if (!word.empty() && !lexicon_.SearchForPhonemes(word)) {
                Report("replacements", row, "value", "the word " + word + " is not in the lexicon");
            }
        }
    }
    const TextList common = Ids("common_words");
    for (std::size_t position = 0; position < common.size(); ++position) {
        const std::string& id = common[position];
        // Here the row id is itself the word, so it is looked up directly and the value column is
        // not read.
        if (!lexicon_.SearchForPhonemes(id)) {
            Report("common_words", RowLabel(position, id), "id", "the word " + id + " is not in the lexicon");
        }
    }
}

}  // namespace tavimo::cli
