/*
 * Builds .NET generic lists, dictionaries and hash sets as serialized object graphs, and unpacks
 * such graphs into plain vectors. A TypeArgument supplies the three forms of an element type that
 * this needs: the member type, its array type and the qualified name placed inside a generic class
 * name. The builders compose the class name, then list members and values in the same order. The
 * readers first check the class name, then fetch the contents by member name. An empty dictionary
 * or set is written without its contents member, and the readers accept that form.
 */
#include "nrbf/collections.h"

#include "nrbf/format_error.h"
#include "nrbf/mapping.h"

namespace tavimo::nrbf {

const char* const kCoreLibrary =
    "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
// HashSet`1 lives in this library and not in the core one, so its class and member type must name
// it explicitly.
const char* const kSystemCoreLibrary =
    "System.Core, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

namespace {

// The number after the backtick is the count of type arguments. These strings are set up during
// static initialisation, so other files must not call in here from their own static initialisers.
const std::string kList = "System.Collections.Generic.List`1";
const std::string kDictionary = "System.Collections.Generic.Dictionary`2";
const std::string kHashSet = "System.Collections.Generic.HashSet`1";
const std::string kPair = "System.Collections.Generic.KeyValuePair`2";

// Each argument gets its own brackets because a qualified name contains commas: two arguments K
// and V give "name[[K],[V]]", one gives "name[[K]]".
std::string Generic(const std::string& name, std::initializer_list<const TypeArgument*> arguments) {
    std::string result = name + "[";
    bool first = true;
    for (const TypeArgument* argument : arguments) {
        if (!first) result += ",";
        result += "[" + argument->qualified + "]";
        first = false;
    }
    return result + "]";
}

// Reference-type keys without their own equality use the object comparer; strings and
// primitives the generic one.
Value Comparer(const TypeArgument& type) {
    const bool generic =
        type.element.binary == BinaryType::Primitive || type.element.binary == BinaryType::String;
    const std::string name = Generic(generic ? "System.Collections.Generic.GenericEqualityComparer`1"
                                             : "System.Collections.Generic.ObjectEqualityComparer`1",
                                     {&type});
    // The comparer has no members; its class name alone carries the information.
    return MakeObject(MakeClass(name, "", {}), {});
}

MemberType ComparerType(const TypeArgument& type) {
    // Builds a comparer just to read its class name, so the declared member type cannot drift from
    // the object that is stored.
    return MemberType::SystemClass(AsObject(Comparer(type)).info().name);
}

// The bucket count the platform would pick: the smallest prime not below the count, at least 3.
int32_t HashSize(size_t count) {
    // A count of 8 rejects 8, 9 and 10 and returns 11; counts 0 to 3 return 3. Trying divisors up
    // to the square root is enough, since a composite number has a factor no larger than that.
    for (size_t candidate = std::max<size_t>(count, 3);; ++candidate) {
        bool prime = true;
        for (size_t divisor = 2; divisor * divisor <= candidate; ++divisor) {
            if (candidate % divisor == 0) {
                prime = false;
                break;
            }
        }
        if (prime) return static_cast<int32_t>(candidate);
    }
}

const Object& Collection(const Value& value, const std::string& generic_name, const char* what) {
    const Object& object = AsObject(value);
    const std::string& name = object.info().name;
    // Including the "[" makes the whole generic name match, not just its beginning. The type
    // arguments are not checked. A shorter name simply compares unequal.
    if (name.compare(0, generic_name.size() + 1, generic_name + "[") != 0) {
        throw FormatError(std::string("expected a ") + what + ", found " + name);
    }
    return object;
}

} // namespace

TypeArgument TypeArgument::String() {
    return {MemberType::String(), MemberType::StringArray(), std::string("System.String, ") + kCoreLibrary};
}

TypeArgument TypeArgument::Of(PrimitiveType primitive) {
    return {MemberType::Of(primitive), MemberType::ArrayOf(primitive),
            std::string("System.") + PrimitiveTypeName(primitive) + ", " + kCoreLibrary};
}

// For name "A.B" and library "L" the array type is class "A.B[]" in L, and the qualified name is
// "A.B, L".
TypeArgument TypeArgument::Class(const std::string& name, const std::string& library) {
    return {MemberType::Class(name, library), MemberType::Class(name + "[]", library), name + ", " + library};
}

MemberType ListType(const TypeArgument& type) {
    return MemberType::SystemClass(Generic(kList, {&type}));
}

MemberType DictionaryType(const TypeArgument& key, const TypeArgument& value) {
    return MemberType::SystemClass(Generic(kDictionary, {&key, &value}));
}

MemberType HashSetType(const TypeArgument& type) {
    return MemberType::Class(Generic(kHashSet, {&type}), kSystemCoreLibrary);
}

Value MakeArray(const TypeArgument& type, std::vector<Value> items) {
    return std::make_shared<Array>(type.element, std::move(items));
}

Value MakeList(const TypeArgument& type, std::vector<Value> items) {
    static const MemberType kInt = MemberType::Of(PrimitiveType::Int32);
    // Taken before items is moved from below, as its size can no longer be relied on afterwards.
    const auto size = static_cast<int32_t>(items.size());
    auto info =
        MakeClass(Generic(kList, {&type}), "", {{"_items", type.array}, {"_size", kInt}, {"_version", kInt}});
    // Values follow the member order above. The array has no spare slots, so _size is its full
    // length; _version gets the count too, as one Add per item on a new list would leave it.
    return MakeObject(info, {MakeArray(type, std::move(items)), size, size});
}

// Entries are written in the order given, and duplicate keys are not detected; the caller must
// pass distinct ones.
Value MakeDictionary(const TypeArgument& key, const TypeArgument& value,
                     std::vector<std::pair<Value, Value>> entries) {
    static const MemberType kInt = MemberType::Of(PrimitiveType::Int32);
    const auto count = static_cast<int32_t>(entries.size());
    std::vector<std::pair<std::string, MemberType>> members{
        {"Version", kInt}, {"Comparer", ComparerType(key)}, {"HashSize", kInt}};
    // Eight entries give Version 8 and HashSize 11; none give 0 for both. KeyValuePairs is then
    // left out of both members and values, which must stay equally long.
    std::vector<Value> values{count, Comparer(key), count == 0 ? 0 : HashSize(entries.size())};
    if (count > 0) {
        const std::string pair_name = Generic(kPair, {&key, &value});
        // One class description is shared by all pairs.
        auto pair = MakeClass(pair_name, "", {{"key", key.element}, {"value", value.element}}, true);
        std::vector<Value> pairs;
        pairs.reserve(entries.size());
        for (auto& [k, v] : entries)
            pairs.push_back(MakeObject(pair, {std::move(k), std::move(v)}));
        // The member is declared with the array's type name, while the Array itself takes the type
        // of one element, hence the "[]" here only.
        members.emplace_back("KeyValuePairs", MemberType::SystemClass(pair_name + "[]"));
        values.push_back(std::make_shared<Array>(MemberType::SystemClass(pair_name), std::move(pairs)));
    }
    return MakeObject(MakeClass(Generic(kDictionary, {&key, &value}), "", std::move(members)),
                      std::move(values));
}

// Same layout as a dictionary except that the size member is called Capacity and the contents are
// a plain array of the element type. Duplicates are not detected here either.
Value MakeHashSet(const TypeArgument& type, std::vector<Value> items) {
    static const MemberType kInt = MemberType::Of(PrimitiveType::Int32);
    const auto count = static_cast<int32_t>(items.size());
    std::vector<std::pair<std::string, MemberType>> members{
        {"Version", kInt}, {"Comparer", ComparerType(type)}, {"Capacity", kInt}};
    std::vector<Value> values{count, Comparer(type), count == 0 ? 0 : HashSize(items.size())};
    if (count > 0) {
        members.emplace_back("Elements", type.array);
        values.push_back(MakeArray(type, std::move(items)));
    }
    return MakeObject(MakeClass(Generic(kHashSet, {&type}), kSystemCoreLibrary, std::move(members)),
                      std::move(values));
}

// Returns a copy, so callers may change the result without touching the graph.
std::vector<Value> ArrayItems(const Value& array) {
    const Array& items = AsArray(array);
    if (!items.IsSimple()) throw FormatError("expected a one-dimensional array");
    return items.elements();
}

std::vector<Value> ListItems(const Value& list) {
    // Called only for its check of the class name; the returned object is not needed.
    Collection(list, kList, "List");
    RecordView view(list);
    const std::vector<Value> items = ArrayItems(view["_items"]);
    const int32_t size = view.Int32("_size");
    // The backing array may be longer than the list, with unused slots at the end: 4 items with
    // _size 3 yield the first 3. A size outside the array would make the range below invalid.
    if (size < 0 || static_cast<size_t>(size) > items.size()) {
        throw FormatError("List size " + std::to_string(size) + " exceeds its " +
                          std::to_string(items.size()) + " items");
    }
    return {items.begin(), items.begin() + size};
}

std::vector<std::pair<Value, Value>> DictionaryEntries(const Value& dictionary) {
    const Object& object = Collection(dictionary, kDictionary, "Dictionary");
    std::vector<std::pair<Value, Value>> entries;
    const Value* pairs = object.Find("KeyValuePairs");
    // A missing or null member means an empty dictionary, matching what MakeDictionary writes.
    if (pairs == nullptr || IsNull(*pairs)) return entries;
    for (const Value& pair : ArrayItems(*pairs)) {
        RecordView view(pair);
        entries.emplace_back(view["key"], view["value"]);
    }
    return entries;
}

std::vector<Value> HashSetItems(const Value& set) {
    const Object& object = Collection(set, kHashSet, "HashSet");
    const Value* elements = object.Find("Elements");
    if (elements == nullptr || IsNull(*elements)) return {};
    return ArrayItems(*elements);
}

// Lets a caller find out which reader fits without risking the exception the readers throw on a
// mismatch. Anything that is not an object, a null object pointer and any other class give "".
std::string CollectionKind(const Value& value) {
    const auto* object = std::get_if<ObjectPtr>(&value);
    if (object == nullptr || !*object) return "";
    const std::string& name = (*object)->info().name;
    for (const auto& [generic, kind] :
         {std::pair{kList, "List"}, {kDictionary, "Dictionary"}, {kHashSet, "HashSet"}}) {
        if (name.compare(0, generic.size() + 1, generic + "[") == 0) return kind;
    }
    return "";
}

} // namespace tavimo::nrbf
