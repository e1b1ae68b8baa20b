#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/value.h"

namespace MERAK::Common::Model {

// A sheet that breaks the format's limits. The message names the sheet's root key and the line.
class SheetError : public std::runtime_error {
public:
    explicit SheetError(const std::string& message) : std::runtime_error(message) {}
};

// Turns one tab-separated sheet into variables of the app's store (Globals::Instance()) under a root
// key R: R + "." + id + "." + column for every cell, R + "." + id for a "value" column, and R itself
// for the list of row ids in file order, written last.
//
// Format: lines split at carriage returns and line feeds, empty lines ignored. Line 1 names the
// columns (the last "id" column gives row ids, the last "value" column the row's own value), line 2
// gives each column's type mark, the other lines are rows of tab-separated cells. Type marks: one
// starting with "@" refers to another sheet (the cell becomes a redirect to that sheet's row); one
// holding "[[" and "]]" is a list of lists ("a|b,c"); one holding "[" and "]" is a list ("a, b");
// "color" is a hexadecimal colour; anything else is text. Without an "id" column the row on line n
// (counting non-empty lines from 1) has the id n - 4.
class TSV {
public:
    using TypeConvert = std::function<Value(const std::string&)>;

    static constexpr std::size_t kMaxLoadedBytes = std::size_t{256} << 20;

    // One step of loading a sheet: set `key` to `value`, or, for a reference cell, make `key` a
    // redirect from `redirect_from`.
    struct Write {
        std::string key;
        Value value;
        bool redirect = false;
        std::string redirect_from;
    };

    // Loads the sheet text `data` under `root`: ReadTSV, then every write in order. A listener's
    // failure propagates.
    static void LoadTSV(const std::string& root, std::string_view data);

    // The writes that load `data` under `root`, in order (the list of row ids last), without touching
    // the store. A sheet without its header and type lines, a row with more cells than the type line
    // or the header, a row too short for its id cell, or keys and cells of more than kMaxLoadedBytes
    // in all fail with a SheetError.
    static std::vector<Write> ReadTSV(const std::string& root, std::string_view data);

    // For a reference mark "@" + sheet: the part of root up to and including its last "." (nothing
    // without a "."), the sheet name, and "." ("sheet.lessons", "@accents" -> "sheet.accents.").
    static std::string GetPointerRoot(std::string_view root, std::string_view sheet);
    static std::string GetPointerID(std::string_view root, std::string_view id);

    // RRGGBB (alpha 1) or, with more than 6 characters, RRGGBBAA; text that is not an unsigned 32-bit
    // hexadecimal number gives magenta.
    static Colour HexToColor(std::string_view hex);
};

} // namespace MERAK::Common::Model
