#pragma once

#include <QString>
#include <QtGlobal>
#include <string>

// Builds one JSON object on one line, for output that must keep up with the
// engine: the text goes into a reused buffer (no allocation once it has
// grown), numbers are written in their shortest form that reads back as
// exactly the same double, and a value that is not a finite number is
// written as null (JSON has no NaN or infinity).
class JsonLine
{
public:
    JsonLine();

    // Starts a new object: {"event":"<name>"
    void begin(const char *eventName);
    void add(const char *key, double value);
    void add(const char *key, quint64 value);
    void add(const char *key, bool value);
    void add(const char *key, const QString &value);
    // A string value that needs no escaping: a fixed ASCII word ("sphere").
    void addWord(const char *key, const char *word);
    // The set bits of `mask` as a list of numbers: [1,5]; [] for none.
    void addBitList(const char *key, quint32 mask);
    // A value already written as JSON (an array of objects, say).
    void addRaw(const char *key, const std::string &json);
    // Closes the object and the line: }\n
    void end();

    const char *data() const { return m_text.data(); }
    size_t size() const { return m_text.size(); }

    // Appends `value` as a JSON string (quotes included), escaping the
    // quote, the backslash and every control character.
    static void appendString(std::string &out, const QString &value);
    static void appendNumber(std::string &out, double value);

private:
    void appendKey(const char *key);

    std::string m_text;
};
