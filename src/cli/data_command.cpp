/*
 * Turns the learner's files into one JSON document and back, and shows single files as JSON. Graph
 * files pass through the nrbf reader and writer, the history is a column store copied row by row,
 * and the preferences are JSON already. Export gathers whichever files exist under their names.
 * Import turns each entry back into bytes, runs the reader for that kind of file over them, builds
 * the history beside its final place, and only then starts replacing files. Helpers report trouble
 * by throwing, and the command callbacks turn that into a log line and exit code 1.
 */
#include "cli/data_command.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>

#include <CLI/CLI.hpp>

#include "accents/accent_data.h"
#include "accents/accent_data_file.h"
#include "accents/voice_print.h"
#include "accents/voice_print_file.h"
#include "content/cached_lessons_data.h"
#include "content/fast_db.h"
#include "content/fast_db_accessor.h"
#include "engine/bounded_json.h"
#include "engine/folders.h"
#include "engine/log.h"
#include "engine/preference_store.h"
#include "engine/safe_file.h"
#include "nrbf/collections.h"
#include "nrbf/graph_json.h"
#include "nrbf/graph_reader.h"
#include "nrbf/graph_writer.h"

namespace tavimo::cli {
namespace {

using Json = nlohmann::ordered_json;
namespace content = MERAK::LQ::Content;

// Written by the export and compared by the import, so a change to either this or the version
// makes existing exports unreadable.
constexpr const char* kExportFormat = "tavimo-data-export";
constexpr int kExportVersion = 1;
// 512 shifted by 20 bits is 536,870,912 bytes, the most ReadFile accepts for a single file.
constexpr size_t kMaxFileBytes = size_t{512} << 20;
constexpr const char* kHistory = "history";
constexpr const char* kPreferences = "preferences";

// What a file's loader refuses at start, checked on the bytes an import would write: the reader of the
// file itself and the size it reads at most. Throws with a message saying what is wrong.
void CheckVoicePrint(const std::string& bytes) {
    // A file of exactly the limit still passes. The size has to be tested here because Read is
    // handed bytes already in memory.
    if (bytes.size() > MERAK::LQ::VoicePrint::kMaxFileBytes)
        throw std::runtime_error("larger than the app reads");
    MERAK::LQ::VoicePrintFile::Read(bytes);
}

void CheckAccentData(const std::string& bytes) {
    if (bytes.size() > MERAK::LQ::AccentData::kMaxFileBytes)
        throw std::runtime_error("larger than the app reads");
    MERAK::LQ::AccentDataFile::Read(bytes);
}

void CheckPreferences(const std::string& bytes) {
    if (bytes.size() > engine::PreferenceStore::kMaxFileBytes)
        throw std::runtime_error("larger than the app reads");
    std::string error;
    // ParseFile reports failure through its return value and a message; throwing it gives this
    // check the same form as the others.
    if (!engine::PreferenceStore::ParseFile(bytes, &error)) throw std::runtime_error(error);
}

void CheckCachedLessons(const std::string& bytes) {
    if (bytes.size() > content::CachedLessonsFile::kMaxFileBytes)
        throw std::runtime_error("larger than the app reads");
    content::CachedLessonsFile::Read(bytes);
}

// The plain graph files, the class their root must have and their loader's rules.
struct GraphFile {
    // Serves both as the file name in the data folder and as the key under "files" in an export.
    const char* name;
    const char* collection; // "Dictionary", "List", or "" with a class name
    // Compared only when collection is empty; otherwise CheckGraphRoot goes by the collection kind
    // alone.
    const char* root_class;
    // Receives the bytes about to be written, not the JSON, so it judges what would end up on
    // disk.
    void (*check_as_loader)(const std::string& bytes);
};
// Export, import and the bare names accepted by dump all go through this table, and its order is
// the order of these files in an export.
constexpr GraphFile kGraphFiles[] = {
    {"accentdata", "Dictionary", "", CheckAccentData},
    {"voiceprint", "List", "", CheckVoicePrint},
    {"cachelist", "", "MERAK.LQ.Content.CachedLessons+Data", CheckCachedLessons},
};

// Converts a failed read into an exception, with a message of its own when the reader gave none,
// so that callers need no check.
std::string ReadFile(const std::filesystem::path& file) {
    std::string error;
    auto bytes = engine::ReadWholeFile(file, kMaxFileBytes, &error);
    if (!bytes) throw std::runtime_error(error.empty() ? "cannot read " + file.string() : error);
    return *bytes;
}

nrbf::Value ReadGraphBytes(const std::string& bytes) {
    // The span only views the string, which must stay alive until the graph has been read.
    return nrbf::ReadGraph(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// A column store starts with a graph too, the record describing its columns, and that record's
// class name is what tells it from a plain graph file. A root that is no object, or a null one,
// gives false.
bool IsStoreMetadata(const nrbf::Value& root) {
    const auto* object = std::get_if<nrbf::ObjectPtr>(&root);
    return object && *object && (*object)->info().name == "MERAK.LQ.Content.FastDB+MetaData";
}

Json StoreToJson(const std::filesystem::path& file) {
    content::FastDBAccessor store(file, false);
    const content::FastDBMetaData& meta = store.MetaData();
    Json columns = Json::array();
    for (const auto& column : meta.columns)
        columns.push_back({{"name", column.Name}, {"type", content::DataTypeName(column.DataType)}});
    // Of this block the import uses only the columns and the version; offsets, count and
    // initialized are there for the reader of the JSON.
    Json json{{"store", "FastDB"},
              {"metadata",
               {{"columns", columns},
                {"offsets", meta.offsets},
                {"count", meta.count},
                {"initialized", meta.initialized},
                {"version", meta.version}}}};
    // The app rebuilds an incomplete or damaged store; as data it is unusable, and an export of it
    // could never be imported.
    if (!store.Ready())
        throw std::runtime_error(file.string() + " is not a usable column store: it " + store.Problem());
    Json rows = Json::array();
    // Each row becomes an object keyed by column name, with the getter chosen by the declared
    // type. StoreFromJson looks values up by those same names, so both sides must agree on them.
    for (int64_t row = 0; row < store.Count(); ++row) {
        Json values = Json::object();
        for (const auto& column : meta.columns) {
            switch (column.DataType) {
            case content::FastDBDataType::INT:
                values[column.Name] = store.GetInt(column.Name, row);
                break;
            case content::FastDBDataType::LONG:
                values[column.Name] = store.GetLong(column.Name, row);
                break;
            case content::FastDBDataType::FLOAT:
                values[column.Name] = store.GetFloat(column.Name, row);
                break;
            case content::FastDBDataType::HEAP:
                // A slot never written points at the metadata block and holds no value.
                try {
                    // Read as a LONG, a HEAP slot gives its offset rather than the value. Offset 0
                    // becomes null, and the import leaves a null slot unwritten, so an empty slot
                    // survives the round trip.
                    values[column.Name] = store.GetLong(column.Name, row) == 0
                                              ? Json(nullptr)
                                              : nrbf::GraphToJson(store.GetHeap(column.Name, row));
                } catch (const std::exception& error) {
                    // An error from the graph reader does not say where it happened, so the file,
                    // the zero-based row and the column are put in front.
                    throw std::runtime_error(file.string() + " row " + std::to_string(row) + " " +
                                             column.Name + ": " + error.what());
                }
                break;
            }
        }
        rows.push_back(std::move(values));
    }
    json["rows"] = std::move(rows);
    return json;
}

// A text member of an object, or "" when there is none or it is no text.
std::string TextMember(const Json& json, const char* name) {
    // A missing member, a wrong type and a non-object all give the same empty text, which lets
    // callers settle the matter with one comparison against a non-empty constant.
    if (!json.is_object()) return "";
    auto found = json.find(name);
    return found != json.end() && found->is_string() ? found->get<std::string>() : "";
}

// Returns a reference into the given document, which must outlive it. The contains test is
// required because the const index operator may not be used with an absent key. where opens the
// message, as in: history row 3: missing "name".
const Json& Field(const Json& json, const char* name, const std::string& where) {
    if (!json.is_object() || !json.contains(name))
        throw std::runtime_error(where + ": missing \"" + name + "\"");
    return json[name];
}

// Builds a complete store from its JSON form in `file` (a fresh path).
void StoreFromJson(const Json& json, const std::filesystem::path& file) {
    const std::string where = "history";
    const Json& meta = Field(json, "metadata", where);
    const Json& json_columns = Field(meta, "columns", where);
    const Json& rows = Field(json, "rows", where);
    if (!json_columns.is_array() || !rows.is_array())
        throw std::runtime_error(where + ": columns and rows must be arrays");
    std::vector<content::FastDBColumn> columns;
    // Columns are parsed in full before the store is created, so a malformed or unknown one fails
    // without a file being made.
    for (const Json& column : json_columns) {
        const Json& name = Field(column, "name", where);
        const Json& type = Field(column, "type", where);
        if (!name.is_string() || !type.is_string()) throw std::runtime_error(where + ": malformed column");
        content::FastDBColumn parsed{name, content::FastDBDataType::INT};
        bool known = false;
        // Finds the type by comparing its text with the name of each code from 0 to 3. A further
        // data type would need a higher bound here, as well as a case in both switches over the
        // column type.
        for (int code = 0; code < 4; ++code) {
            if (type == content::DataTypeName(static_cast<content::FastDBDataType>(code))) {
                parsed.DataType = static_cast<content::FastDBDataType>(code);
                known = true;
            }
        }
        if (!known) throw std::runtime_error(where + ": unknown column type " + type.dump());
        columns.push_back(parsed);
    }
    const Json& version = Field(meta, "version", where);
    if (!version.is_string()) throw std::runtime_error(where + ": version must be a text");
    // The row count comes from the rows themselves, not from the metadata: a document that says
    // count 5 but holds three rows gives a store of three.
    content::FastDB db(file, columns, static_cast<int64_t>(rows.size()), version);
    // Rows go only into a store that is still being initialized, so any other state stops the
    // build before the first Set.
    if (db.state() != content::FastDB::State::INITIALIZE)
        throw std::runtime_error(where + ": cannot build the store");
    for (size_t row = 0; row < rows.size(); ++row) {
        const std::string at = where + " row " + std::to_string(row);
        for (const auto& column : columns) {
            // Every row must name every column, and a missing one is an error even for HEAP, where
            // an empty slot has to be spelled out as null.
            const Json& value = Field(rows[row], column.Name.c_str(), at);
            const auto r = static_cast<int64_t>(row);
            try {
                // The type given to get also picks the Set overload, so it has to match the
                // column's declared type.
                switch (column.DataType) {
                case content::FastDBDataType::INT:
                    db.Set(column.Name, r, value.get<int32_t>());
                    break;
                case content::FastDBDataType::LONG:
                    db.Set(column.Name, r, value.get<int64_t>());
                    break;
                case content::FastDBDataType::FLOAT:
                    db.Set(column.Name, r, value.get<float>());
                    break;
                case content::FastDBDataType::HEAP:
                    if (!value.is_null()) db.SetHeap(column.Name, r, nrbf::GraphFromJson(value));
                    break;
                }
            } catch (const Json::exception& error) {
                // A text in an INT column, for example, makes get throw; the message then opens
                // with the row and column, such as "history row 2" and the column name.
                throw std::runtime_error(at + " " + column.Name + ": " + error.what());
            }
        }
    }
    // Reached only once all rows are in. An exception above skips it, and ImportDataFolder then
    // deletes the partial file.
    db.FinishInitialization();
    // Closes the store before returning, since the caller goes on to rename the file.
    db.Dispose();
}

// Applies one of two rules: a collection kind when the table names one, otherwise an exact class
// name. A List offered as accentdata fails with "accentdata: expected a Dictionary".
void CheckGraphRoot(const GraphFile& file, const nrbf::Value& root) {
    if (*file.collection != '\0') {
        if (nrbf::CollectionKind(root) != file.collection) {
            throw std::runtime_error(std::string(file.name) + ": expected a " + file.collection);
        }
        return;
    }
    const auto* object = std::get_if<nrbf::ObjectPtr>(&root);
    if (!object || !*object || (*object)->info().name != file.root_class) {
        throw std::runtime_error(std::string(file.name) + ": expected a record of class " + file.root_class);
    }
}

// A bare name of a learner file that is not in the working folder names the one in the data folder.
std::filesystem::path LearnerFile(const std::filesystem::path& file, const std::filesystem::path& folder) {
    // With no such file in the working folder, "history" becomes the one in the data folder.
    // "./history" has a parent path and stays as given, and so does an unknown name such as
    // "notes".
    if (file.has_parent_path() || std::filesystem::exists(file)) return file;
    const bool learner = file == kHistory || file == kPreferences ||
                         std::any_of(std::begin(kGraphFiles), std::end(kGraphFiles),
                                     [&file](const GraphFile& graph) { return file == graph.name; });
    return learner ? folder / file : file;
}

int RunDump(const std::filesystem::path& file) {
    // Indents by two and keeps non-ASCII text readable. The replace handler puts a substitute
    // character where a string is not valid UTF-8, where the default handler would throw.
    std::cout << DumpDataFile(file).dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    return 0;
}

int RunExport(const std::filesystem::path& folder, const std::string& out) {
    // The whole document is built before any output starts, so a failing export neither prints
    // half a document nor touches an existing file.
    const std::string text =
        ExportDataFolder(folder).dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    if (out.empty() || out == "-") {
        std::cout << text;
        return 0;
    }
    std::string error;
    // Mode 0600 lets only the owner read and write the exported file.
    if (!engine::WriteFileAtomically(out, text, &error, 0600)) throw std::runtime_error(error);
    return 0;
}

int RunImport(const std::filesystem::path& folder, const std::filesystem::path& in) {
    std::string error;
    // The limit applies while reading, so an oversized file is refused before it is parsed.
    const std::optional<std::string> text = engine::ReadWholeFile(in, kMaxExportBytes, &error);
    if (!text) throw std::runtime_error(error);
    ImportDataFolder(ParseDataExport(*text, in.string()), folder);
    return 0;
}

} // namespace

Json ParseDataExport(std::string_view text, const std::string& source) {
    // Tested here as well as in RunImport's read, because this function takes text from any
    // caller.
    if (text.size() > kMaxExportBytes)
        throw std::runtime_error(source + " is larger than " + std::to_string(kMaxExportBytes) +
                                 " bytes, more than an export holds");
    std::string error;
    // The depth limit bounds nesting, and the ordered form keeps members in the order of the
    // document.
    std::optional<Json> document = engine::ParseBoundedOrderedJson(text, kMaxExportDepth, &error);
    if (!document) throw std::runtime_error(source + " is not an export's JSON: " + error);
    return std::move(*document);
}

// Reads the first graph of the file and lets its root decide the form: a store's metadata record
// leads to the column-store reader, anything else is shown as a graph.
Json DumpDataFile(const std::filesystem::path& file) {
    const std::string bytes = ReadFile(file);
    nrbf::Value root;
    try {
        root = ReadGraphBytes(bytes);
    } catch (const nrbf::FormatError& error) {
        throw std::runtime_error(file.string() + " is not an object graph: " + error.what());
    }
    // The store is opened again by path because the graph just read holds only its description,
    // not its rows.
    if (IsStoreMetadata(root)) return StoreToJson(file);
    return nrbf::GraphToJson(root);
}

Json ExportDataFolder(const std::filesystem::path& folder) {
    Json files = Json::object();
    for (const GraphFile& file : kGraphFiles) {
        const auto path = folder / file.name;
        // An absent file is left out, not written as null. On import a missing key means the file
        // in the target folder stays as it is.
        if (!std::filesystem::exists(path)) continue;
        files[file.name] = DumpDataFile(path);
    }
    if (std::filesystem::exists(folder / kHistory)) files[kHistory] = StoreToJson(folder / kHistory);
    if (std::filesystem::exists(folder / kPreferences)) {
        try {
            // Embedded as JSON rather than as a text, so the import can look at its format member
            // directly.
            files[kPreferences] = Json::parse(ReadFile(folder / kPreferences));
        } catch (const Json::parse_error& error) {
            throw std::runtime_error("preferences are not JSON: " + std::string(error.what()));
        }
    }
    return Json{{"format", kExportFormat}, {"version", kExportVersion}, {"files", files}};
}

void ImportDataFolder(const Json& document, const std::filesystem::path& folder) {
    // The tests run in this order because each relies on the one before: the document must be an
    // object, and version must exist before it is indexed.
    if (!document.is_object() || TextMember(document, "format") != kExportFormat ||
        !document.contains("version") || document["version"] != kExportVersion) {
        throw std::runtime_error("not a Tavimo data export (format \"tavimo-data-export\", version 1)");
    }
    const Json& files = Field(document, "files", "export");
    if (!files.is_object()) throw std::runtime_error("export: \"files\" must be an object");
    // Everything is built first; nothing is replaced unless all of it is sound.
    std::map<std::string, std::string> contents;
    // Fills contents with finished bytes and writes nothing to disk. History matches no branch
    // here, as it is built straight into a file further down.
    for (auto entry = files.begin(); entry != files.end(); ++entry) {
        const std::string& name = entry.key();
        const GraphFile* graph = nullptr;
        for (const GraphFile& file : kGraphFiles) {
            if (name == file.name) graph = &file;
        }
        if (graph != nullptr) {
            try {
                // The order matters: the root is checked on the rebuilt value, then the graph is
                // serialized, and the loader's check reads those serialized bytes.
                nrbf::Value root = nrbf::GraphFromJson(entry.value());
                CheckGraphRoot(*graph, root);
                contents[name] = nrbf::WriteGraph(root);
                if (graph->check_as_loader) graph->check_as_loader(contents[name]);
            } catch (const std::exception& error) {
                throw std::runtime_error(name + ": " + error.what());
            }
        } else if (name == kPreferences) {
            if (TextMember(entry.value(), "format") != "tavimo-preferences") {
                throw std::runtime_error("preferences: not a preference store document");
            }
            // Compact, so that nesting cannot multiply the size before the store's own reader refuses it.
            contents[name] = entry.value().dump() + "\n";
            try {
                CheckPreferences(contents[name]);
            } catch (const std::exception& error) {
                throw std::runtime_error("preferences: " + std::string(error.what()));
            }
        } else if (name != kHistory) {
            // An unknown name is refused rather than skipped, which also keeps names from the
            // document out of the paths written below.
            throw std::runtime_error("export holds an unknown file \"" + name + "\"");
        }
    }
    std::filesystem::create_directories(folder);
    // Lies in the target folder so that the final rename stays within one directory and need not
    // copy.
    const auto staged_history = folder / "history.importing";
    if (files.contains(kHistory)) {
        try {
            // Built after all other entries have passed but before any is written, so a bad
            // history leaves the learner's files as they were.
            StoreFromJson(files[kHistory], staged_history);
        } catch (const std::exception& error) {
            std::error_code ignored;
            // The error_code form does not throw, so a failed removal cannot hide the reason the
            // build failed.
            std::filesystem::remove(staged_history, ignored);
            throw std::runtime_error(std::string("history: ") + error.what());
        }
    }
    for (const auto& [name, bytes] : contents) {
        std::string error;
        if (!engine::WriteFileAtomically(folder / name, bytes, &error))
            throw std::runtime_error(name + ": " + error);
    }
    // Comes last and puts the finished store in place of the old history in one step.
    if (files.contains(kHistory)) std::filesystem::rename(staged_history, folder / kHistory);
}

void AddDataCommand(CLI::App& app, const CommonOptions& common, int& exit_code) {
    CLI::App* data = app.add_subcommand("data", "the learner's data files as JSON and back");
    data->require_subcommand(1);
    // Shared by the three subcommands so that an exception ends as a logged message and exit code
    // 1 instead of escaping through the command-line parser.
    auto run = [&exit_code](const std::function<int()>& body) {
        try {
            exit_code = body();
        } catch (const std::exception& error) {
            engine::LogError(std::string("DATA: ") + error.what());
            exit_code = 1;
        }
    };
    // The options outlive this function: they are filled when the command line is parsed.
    auto file = std::make_shared<std::string>();
    CLI::App* dump = data->add_subcommand("dump", "any object-graph or column-store file as JSON");
    dump->add_option("FILE", *file, "the file")->required();
    // Captures the pointer by value and reads the text only when called, after parsing has filled
    // it. common is captured by reference and must still exist then.
    dump->callback([=, &common] {
        run([=, &common] { return RunDump(LearnerFile(*file, engine::ResolveDataFolder(common.data_dir))); });
    });

    auto out = std::make_shared<std::string>();
    CLI::App* exporter = data->add_subcommand("export", "all learner files to one JSON document");
    exporter->add_option("OUT", *out, "where to write it (standard output when absent)");
    // Without OUT the text stays empty, which RunExport takes as standard output, just like "-".
    exporter->callback([=, &common] {
        run([=, &common] { return RunExport(engine::ResolveDataFolder(common.data_dir), *out); });
    });

    auto in = std::make_shared<std::string>();
    CLI::App* importer = data->add_subcommand("import", "all learner files back from such a document");
    importer->add_option("IN", *in, "the exported document")->required();
    importer->callback([=, &common] {
        run([=, &common] { return RunImport(engine::ResolveDataFolder(common.data_dir), *in); });
    });
}

} // namespace tavimo::cli
