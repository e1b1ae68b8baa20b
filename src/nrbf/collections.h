#pragma once

#include <string>
#include <utility>
#include <vector>

#include "nrbf/value.h"

namespace tavimo::nrbf {

// The platform's own libraries, named as its serializer names them.
extern const char* const kCoreLibrary;       // List, Dictionary, comparers, primitives
extern const char* const kSystemCoreLibrary; // HashSet

// A type argument of a generic collection or the element type of an array: how a value of it is
// declared as a member or element, and its assembly-qualified name inside generic type names.
struct TypeArgument {
    MemberType element;    // the declaration of one value of the type
    MemberType array;      // the declaration of an array of the type
    std::string qualified; // e.g. "System.String, mscorlib, Version=4.0.0.0, ..."

    static TypeArgument String();
    static TypeArgument Of(PrimitiveType primitive);
    // A record class of a library, e.g. ("MERAK.LQ.VoicePrint+PersistedEntry", RecordLibrary()).
    static TypeArgument Class(const std::string& name, const std::string& library);
};

// The collections in the serialized forms the platform writes: List<T> (its item array, size and
// version), Dictionary<K,V> (version, equality comparer, hash size and key-value pairs) and
// HashSet<T> (version, comparer, capacity and elements), each with the comparer the platform uses
// for K or T by default.
Value MakeArray(const TypeArgument& type, std::vector<Value> items);
Value MakeList(const TypeArgument& type, std::vector<Value> items);
Value MakeDictionary(const TypeArgument& key, const TypeArgument& value,
                     std::vector<std::pair<Value, Value>> entries);
Value MakeHashSet(const TypeArgument& type, std::vector<Value> items);

// How a member holding such a collection is declared.
MemberType ListType(const TypeArgument& type);
MemberType DictionaryType(const TypeArgument& key, const TypeArgument& value);
MemberType HashSetType(const TypeArgument& type);

// The contents of such collections as any writer of the format produced them (class names are
// checked, libraries are not). Throw FormatError when the value is not the collection.
std::vector<Value> ArrayItems(const Value& array);
std::vector<Value> ListItems(const Value& list);
std::vector<std::pair<Value, Value>> DictionaryEntries(const Value& dictionary);
std::vector<Value> HashSetItems(const Value& set);

// Which generic collection a value is, from its class name: "List", "Dictionary", "HashSet" or "".
std::string CollectionKind(const Value& value);

} // namespace tavimo::nrbf
