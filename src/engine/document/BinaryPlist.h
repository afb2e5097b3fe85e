#pragma once
// A reader of binary property lists ("bplist00"), bounds-checked for files from outside.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace morphlane::BinaryPlist {

struct Value {
    struct Entry;
    enum class Type { null, boolean, integer, real, date, data, string, uid, array, dict };
    Type type = Type::null;
    bool boolean = false;
    std::int64_t integer = 0; // integers and UIDs
    double real = 0;          // reals and dates (seconds since 2001)
    QByteArray data;
    QString string;
    std::vector<Value> array; // arrays and sets
    std::vector<Entry> dict;

    /// The dictionary's value for `key`, or nothing (also when this is no dictionary).
    const Value* find(const QString& key) const;
};

struct Value::Entry {
    QString key;
    Value value;
};

/// Whether `bytes` start with the binary property list magic.
bool recognises(const QByteArray& bytes);

/// The property list's top object. Throws std::runtime_error when the magic, the trailer or an offset is wrong,
/// when an object or a count reaches outside the file, when an object contains itself, when dictionary keys
/// are no strings, or when the list would unfold into more than 250 000 values or nest deeper than 64.
Value parse(const QByteArray& bytes);

} // namespace morphlane::BinaryPlist
