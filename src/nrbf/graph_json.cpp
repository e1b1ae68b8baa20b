/*
 * Turns an object graph into JSON and back. ToJson walks the values from the root and writes each
 * record with its class, members and member types, and each array with its element type; FromJson
 * takes the same shapes apart again. A primitive is written bare where the declared type already
 * fixes how to read it, and wrapped together with its type name elsewhere, so the two walks must
 * agree on when a declaration counts as primitive. On the way back a path such as
 * $.members.x.items[3] grows with the recursion, and Bad puts it in front of the message of the
 * FormatError it throws.
 */
#include "nrbf/graph_json.h"

#include <cinttypes>
#include <cstdio>

#include "nrbf/format_error.h"

namespace tavimo::nrbf {
namespace {

using Json = nlohmann::ordered_json;

// The root is at depth 0, so values down to depth 64 pass and the next level fails. Both ToJson
// and FromJson recurse once per level, and the limit bounds their use of the stack.
constexpr size_t kMaxDepth = 64;

// These names are part of the JSON form: PrimitiveFromJson finds a kind by comparing against them,
// so they must stay distinct, and changing one makes existing documents unreadable.
const char* KindName(DateTimeKind kind) {
    switch (kind) {
    case DateTimeKind::Unspecified:
        return "Unspecified";
    case DateTimeKind::Utc:
        return "Utc";
    case DateTimeKind::Local:
        return "Local";
    case DateTimeKind::LocalAmbiguousDst:
        return "LocalAmbiguousDst";
    }
    return "Unspecified";
}

// Proleptic Gregorian calendar from days since 0001-01-01.
std::string DateText(int64_t ticks) {
    // A tick is 100 nanoseconds, so a day has 86400 * 10000000 of them.
    const int64_t day_ticks = 864000000000LL;
    int64_t days = ticks / day_ticks;
    int64_t rest = ticks % day_ticks;
    // Shift to days since 0000-03-01 for the civil-from-days algorithm.
    int64_t z = days + 306;
    // An era is 400 years or 146097 days, after which the calendar repeats. Years begin on 1 March
    // here, which puts the leap day at the very end of a year. For 0 ticks z is 306, giving era 0,
    // doe 306, yoe 0 and doy 306.
    const int64_t era = z / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t year = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months are counted from March as 0. With doy 306, mp is 1532 / 153 = 10, the day is 306 -
    // 306 + 1 = 1 and the month is 10 - 9 = 1.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February still belong to the March-based year before, so the example goes from
    // year 0 to year 1 and 0 ticks reads 0001-01-01.
    if (month <= 2) ++year;
    char text[48];
    // The hours need no modulo because rest is less than one day. The fraction has seven digits,
    // one unit per tick, so no part of the time is rounded away.
    std::snprintf(text, sizeof text,
                  "%04" PRId64 "-%02" PRId64 "-%02" PRId64 "T%02" PRId64 ":%02" PRId64 ":%02" PRId64
                  ".%07" PRId64,
                  year, month, day, static_cast<int64_t>(rest / 36000000000LL),
                  static_cast<int64_t>(rest / 600000000LL % 60), static_cast<int64_t>(rest / 10000000LL % 60),
                  static_cast<int64_t>(rest % 10000000LL));
    return text;
}

// The lead byte holds the top bits and each following byte six more. For example 0xE9 takes two
// bytes: 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
std::string Utf8(char32_t code) {
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// The inverse of TypeFromJson. Types that need only a name become a string; the two class types
// become objects, and the "library" key is what tells a library class from a system class.
Json TypeToJson(const MemberType& type) {
    switch (type.binary) {
    case BinaryType::Primitive:
        return PrimitiveTypeName(type.primitive);
    case BinaryType::String:
        return "String";
    case BinaryType::Object:
        return "Object";
    case BinaryType::ObjectArray:
        return "Object[]";
    case BinaryType::StringArray:
        return "String[]";
    case BinaryType::PrimitiveArray:
        return std::string(PrimitiveTypeName(type.primitive)) + "[]";
    case BinaryType::SystemClass:
        return Json{{"system", type.class_name}};
    case BinaryType::Class:
        return Json{{"class", type.class_name}, {"library", type.library}};
    }
    return "Object";
}

// Writes the bare value without its type, so the reader must learn the type from the declaration
// or from the wrapper that ToJson adds.
Json PrimitiveToJson(const Value& value) {
    return std::visit(
        [](const auto& v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, char32_t>) {
                return Utf8(v);
            } else if constexpr (std::is_same_v<T, Decimal>) {
                // Decimals stay text, since a JSON number read as a double could lose digits.
                return v.text;
            } else if constexpr (std::is_same_v<T, DateTime>) {
                // PrimitiveFromJson rebuilds the value from ticks and kind alone; editing the text
                // changes nothing.
                return Json{{"ticks", v.ticks}, {"kind", KindName(v.kind)}, {"text", DateText(v.ticks)}};
            } else if constexpr (std::is_same_v<T, TimeSpan>) {
                return Json{{"ticks", v.ticks}};
            } else if constexpr (std::is_same_v<T, int8_t> || std::is_same_v<T, int16_t> ||
                                 std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>) {
                // Widening to 64 bits keeps int8_t from being taken for a character type and gives
                // the signed widths one JSON form.
                return static_cast<int64_t>(v);
            } else if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, uint16_t> ||
                                 std::is_same_v<T, uint32_t> || std::is_same_v<T, uint64_t>) {
                // The unsigned cast makes the library store an unsigned number. Integer insists on
                // that for unsigned types, so the JSON can be read back directly, without first
                // being dumped and parsed.
                return static_cast<uint64_t>(v);
            } else if constexpr (std::is_same_v<T, bool> || std::is_floating_point_v<T>) {
                return v;
            } else {
                return nullptr;
            }
        },
        value);
}

// typed says that the enclosing member or element declaration is primitive, so a bare primitive
// can be read back. It has no effect on null, strings, records and arrays, whose JSON shapes tell
// them apart.
Json ToJson(const Value& value, bool typed, size_t depth) {
    if (depth > kMaxDepth) throw FormatError("graph nested too deep for JSON");
    if (std::holds_alternative<Null>(value)) return nullptr;
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* object = std::get_if<ObjectPtr>(&value)) {
        const ClassInfo& info = (*object)->info();
        Json json{{"class", info.name}};
        if (!info.library.empty()) json["library"] = info.library;
        if (info.value_type) json["value_type"] = true;
        Json members = Json::object();
        Json types = Json::object();
        for (size_t i = 0; i < info.member_names.size(); ++i) {
            // Each member decides for itself: one declared Int32 is written as 5, while the same
            // number in a member declared Object needs the wrapper with its type.
            const bool member_typed = info.member_types[i].binary == BinaryType::Primitive;
            members[info.member_names[i]] = ToJson((*object)->values()[i], member_typed, depth + 1);
            types[info.member_names[i]] = TypeToJson(info.member_types[i]);
        }
        json["members"] = std::move(members);
        json["types"] = std::move(types);
        return json;
    }
    if (const auto* array = std::get_if<ArrayPtr>(&value)) {
        Json json{{"array", TypeToJson((*array)->element_type())}};
        // The shape is written only when IsSimple says no. FromJson takes a missing "lengths" as
        // the sign to build the array from its items alone.
        if (!(*array)->IsSimple()) {
            json["lengths"] = (*array)->lengths();
            json["lower_bounds"] = (*array)->lower_bounds();
        }
        const bool element_typed = (*array)->element_type().binary == BinaryType::Primitive;
        Json items = Json::array();
        for (const Value& element : (*array)->elements())
            items.push_back(ToJson(element, element_typed, depth + 1));
        json["items"] = std::move(items);
        return json;
    }
    if (typed) return PrimitiveToJson(value);
    // Without the type name a bare 5 could be any of the integer types, and a character would look
    // like a string.
    return Json{{"primitive", PrimitiveTypeName(PrimitiveTypeOf(value))}, {"value", PrimitiveToJson(value)}};
}

[[noreturn]] void Bad(const std::string& path, const std::string& what) {
    throw FormatError(path + ": " + what);
}

// Searches the codes by name, so it accepts exactly the names PrimitiveTypeName gives. Code 4 is
// unused in the format, and the loop ends at 16 because Null and String cannot be declared as
// primitives.
PrimitiveType PrimitiveNamed(const std::string& name, const std::string& path) {
    for (int code = 1; code <= 16; ++code) {
        if (code == 4) continue;
        const auto type = static_cast<PrimitiveType>(code);
        if (name == PrimitiveTypeName(type)) return type;
    }
    Bad(path, "unknown primitive type " + name);
}

MemberType TypeFromJson(const Json& json, const std::string& path) {
    if (json.is_object()) {
        // Being const, json must not be indexed with a key it lacks, so each lookup follows a
        // contains check.
        if (json.contains("system") && json["system"].is_string())
            return MemberType::SystemClass(json["system"]);
        if (json.contains("class") && json["class"].is_string() && json.contains("library") &&
            json["library"].is_string()) {
            return MemberType::Class(json["class"], json["library"]);
        }
        Bad(path, "malformed type");
    }
    if (!json.is_string()) Bad(path, "type must be a string or an object");
    const std::string name = json;
    // The fixed names come first because "Object[]" and "String[]" also end in "[]" but are not
    // arrays of a primitive; the suffix branch would look up "Object" among the primitives and
    // fail.
    if (name == "String") return MemberType::String();
    if (name == "Object") return MemberType::AnyObject();
    if (name == "Object[]") return MemberType::ObjectArray();
    if (name == "String[]") return MemberType::StringArray();
    if (name.size() > 2 && name.ends_with("[]"))
        return MemberType::ArrayOf(PrimitiveNamed(name.substr(0, name.size() - 2), path));
    return MemberType::Of(PrimitiveNamed(name, path));
}

// Reads an integer that must fit T exactly; nothing is clamped or wrapped. A number with a
// fraction or exponent is rejected even when its value is whole, because the library stores it as
// floating point.
template <typename T> T Integer(const Json& json, const std::string& path) {
    if (!json.is_number_integer()) Bad(path, "expected an integer");
    if constexpr (std::is_signed_v<T>) {
        // Large unsigned numbers must be caught before the conversion to int64_t, where
        // 18446744073709551615 would turn into -1 and pass the range test below.
        if (json.is_number_unsigned() &&
            json.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
            Bad(path, "integer out of range");
        }
        const auto number = json.get<int64_t>();
        if (number < std::numeric_limits<T>::min() || number > std::numeric_limits<T>::max())
            Bad(path, "integer out of range");
        return static_cast<T>(number);
    } else {
        if (!json.is_number_unsigned()) Bad(path, "expected a non-negative integer");
        const auto number = json.get<uint64_t>();
        // For uint8_t, 255 passes and 300 fails.
        if (number > std::numeric_limits<T>::max()) Bad(path, "integer out of range");
        return static_cast<T>(number);
    }
}

// Expects the bare form that PrimitiveToJson writes for the given type. Each case checks the JSON
// kind before converting, so a mismatch is reported as a FormatError with its path instead of an
// exception from the JSON library.
Value PrimitiveFromJson(PrimitiveType type, const Json& json, const std::string& path) {
    switch (type) {
    case PrimitiveType::Boolean:
        if (!json.is_boolean()) Bad(path, "expected a boolean");
        return json.get<bool>();
    case PrimitiveType::Byte:
        return Integer<uint8_t>(json, path);
    case PrimitiveType::SByte:
        return Integer<int8_t>(json, path);
    case PrimitiveType::Int16:
        return Integer<int16_t>(json, path);
    case PrimitiveType::UInt16:
        return Integer<uint16_t>(json, path);
    case PrimitiveType::Int32:
        return Integer<int32_t>(json, path);
    case PrimitiveType::UInt32:
        return Integer<uint32_t>(json, path);
    case PrimitiveType::Int64:
        return Integer<int64_t>(json, path);
    case PrimitiveType::UInt64:
        return Integer<uint64_t>(json, path);
    case PrimitiveType::Single:
        if (!json.is_number()) Bad(path, "expected a number");
        // A float widens to double exactly when written, so narrowing it again gives the same
        // float.
        return static_cast<float>(json.get<double>());
    case PrimitiveType::Double:
        if (!json.is_number()) Bad(path, "expected a number");
        return json.get<double>();
    case PrimitiveType::Decimal:
        if (!json.is_string()) Bad(path, "expected a decimal as text");
        return Decimal{json.get<std::string>()};
    case PrimitiveType::Char: {
        if (!json.is_string() || json.get<std::string>().empty()) Bad(path, "expected a character");
        const std::string text = json;
        const auto first = static_cast<uint8_t>(text[0]);
        // The lead byte tells how many bytes follow, and the text must have exactly that length,
        // so "ab" is refused. For C3 A9, extra is 1, the mask 0x3F >> 1 keeps 3, and 3 << 6 | 0x29
        // gives 0xE9.
        const int extra = first < 0x80           ? 0
                          : (first >> 5) == 0x6  ? 1
                          : (first >> 4) == 0xE  ? 2
                          : (first >> 3) == 0x1E ? 3
                                                 : -1;
        if (extra < 0 || text.size() != static_cast<size_t>(extra + 1)) Bad(path, "expected one character");
        char32_t code = extra == 0 ? first : first & (0x3F >> extra);
        for (int i = 1; i <= extra; ++i)
            code = (code << 6) | (static_cast<uint8_t>(text[i]) & 0x3F);
        return code;
    }
    case PrimitiveType::TimeSpan:
        if (!json.is_object() || !json.contains("ticks")) Bad(path, "expected {\"ticks\": n}");
        return TimeSpan{Integer<int64_t>(json["ticks"], path + ".ticks")};
    case PrimitiveType::DateTime: {
        if (!json.is_object() || !json.contains("ticks") || !json.contains("kind"))
            Bad(path, "expected {\"ticks\", \"kind\"}");
        const auto ticks = Integer<int64_t>(json["ticks"], path + ".ticks");
        // Ticks share a 64-bit word with a two-bit kind in the binary form, which leaves them 62
        // bits.
        if (ticks < 0 || static_cast<uint64_t>(ticks) > 0x3FFFFFFFFFFFFFFFull)
            Bad(path, "ticks out of range");
        for (int kind = 0; kind < 4; ++kind) {
            if (json["kind"] == KindName(static_cast<DateTimeKind>(kind)))
                return DateTime{ticks, static_cast<DateTimeKind>(kind)};
        }
        Bad(path, "unknown DateTime kind");
    }
    default:
        Bad(path, "unsupported primitive type");
    }
}

// Checks before indexing, because operator[] on a const object requires the key to exist. The
// returned reference points into json and lives only as long as it does.
const Json& Member(const Json& json, const char* name, const std::string& path) {
    if (!json.contains(name)) Bad(path, std::string("missing \"") + name + "\"");
    return json[name];
}

// declared is the type of the enclosing member or element, or null where there is none, as at the
// root. It matters only when primitive; otherwise the JSON's own shape decides what is built.
Value FromJson(const Json& json, const MemberType* declared, const std::string& path, size_t depth) {
    if (depth > kMaxDepth) Bad(path, "nested too deep");
    if (declared != nullptr && declared->binary == BinaryType::Primitive)
        return PrimitiveFromJson(declared->primitive, json, path);
    if (json.is_null()) return Null{};
    if (json.is_string()) return json.get<std::string>();
    if (!json.is_object()) Bad(path, "expected null, a string or an object");
    if (json.contains("primitive")) {
        if (!json["primitive"].is_string()) Bad(path, "primitive type must be a string");
        return PrimitiveFromJson(PrimitiveNamed(json["primitive"], path), Member(json, "value", path),
                                 path + ".value");
    }
    if (json.contains("array")) {
        // The element type is read before the items because each item is interpreted by it.
        const MemberType element = TypeFromJson(json["array"], path + ".array");
        const Json& items = Member(json, "items", path);
        if (!items.is_array()) Bad(path, "items must be an array");
        std::vector<Value> values;
        values.reserve(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            values.push_back(
                FromJson(items[i], &element, path + ".items[" + std::to_string(i) + "]", depth + 1));
        }
        if (!json.contains("lengths")) return std::make_shared<Array>(element, std::move(values));
        std::vector<int32_t> lengths, bounds;
        const Json& json_lengths = json["lengths"];
        const Json& json_bounds = Member(json, "lower_bounds", path);
        // The same limit of 1 to 32 dimensions applies in the binary reader.
        if (!json_lengths.is_array() || !json_bounds.is_array() ||
            json_lengths.size() != json_bounds.size() || json_lengths.empty() || json_lengths.size() > 32) {
            Bad(path, "lengths and lower_bounds must be arrays of one entry per dimension");
        }
        uint64_t total = 1;
        for (size_t i = 0; i < json_lengths.size(); ++i) {
            lengths.push_back(Integer<int32_t>(json_lengths[i], path + ".lengths"));
            bounds.push_back(Integer<int32_t>(json_bounds[i], path + ".lower_bounds"));
            // Tested before the multiplication, where the cast would turn a negative length into a
            // huge unsigned one.
            if (lengths.back() < 0) Bad(path, "negative length");
            total *= static_cast<uint64_t>(lengths.back());
            if (total > values.size()) break;
        }
        // Lengths 2 and 3, for example, need exactly 6 items.
        if (total != values.size()) Bad(path, "lengths do not match the items");
        return std::make_shared<Array>(element, std::move(lengths), std::move(bounds), std::move(values));
    }
    const Json& name = Member(json, "class", path);
    const Json& members = Member(json, "members", path);
    const Json& types = Member(json, "types", path);
    // Equal sizes, together with the lookup of each member among the types below, mean that both
    // objects have the same keys; a type without a member is caught here.
    if (!name.is_string() || !members.is_object() || !types.is_object() || members.size() != types.size()) {
        Bad(path, "a record needs a class name and matching members and types");
    }
    auto info = std::make_shared<ClassInfo>();
    info->name = name;
    if (json.contains("library")) {
        if (!json["library"].is_string()) Bad(path, "library must be a string");
        info->library = json["library"];
    }
    info->value_type = json.contains("value_type") && json["value_type"] == true;
    std::vector<Value> values;
    // The ordered JSON type yields members in document order. Names, types and values are appended
    // in step, so index i means the same member in all three.
    for (auto item = members.begin(); item != members.end(); ++item) {
        if (!types.contains(item.key())) Bad(path, "member " + item.key() + " has no type");
        info->member_names.push_back(item.key());
        info->member_types.push_back(TypeFromJson(types[item.key()], path + ".types." + item.key()));
        // The pointer into member_types is good only for this call, since the next push_back may
        // move the vector's storage.
        values.push_back(
            FromJson(item.value(), &info->member_types.back(), path + ".members." + item.key(), depth + 1));
    }
    return std::make_shared<Object>(std::move(info), std::move(values));
}

} // namespace

// Nothing declares the type of the root, so a primitive root gets the wrapper with its type name.
Json GraphToJson(const Value& root) {
    return ToJson(root, false, 0);
}

// The null declaration matches the untyped root in GraphToJson, and "$" starts the path shown in
// errors.
Value GraphFromJson(const Json& json) {
    return FromJson(json, nullptr, "$", 0);
}

} // namespace tavimo::nrbf
