/*
 * Builds the text of one JSON object in a string buffer that is used again for the next line.
 * begin empties the buffer and writes the event member, the add methods append further members
 * through appendKey, and end closes the object, after which data and size give the finished line.
 * Nothing checks this order of calls. Keys, event names, words and raw JSON are copied unescaped,
 * while QString values are escaped by appendString.
 */
#include "tools/vela-locate/json_line.h"

#include <charconv>
#include <cmath>

JsonLine::JsonLine()
{
    m_text.reserve(512);
}

void JsonLine::begin(const char *eventName)
{
    m_text.clear(); // keeps the capacity
    m_text += "{\"event\":\"";
    m_text += eventName;
    m_text += '"';
}

// The leading comma is always right after begin, because the event member already stands before
// it.
void JsonLine::appendKey(const char *key)
{
    m_text += ",\"";
    m_text += key;
    m_text += "\":";
}

void JsonLine::add(const char *key, double value)
{
    appendKey(key);
    appendNumber(m_text, value);
}

void JsonLine::add(const char *key, quint64 value)
{
    appendKey(key);
    // The largest quint64 has 20 digits, so to_chars cannot run out of room.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    m_text.append(digits, result.ptr);
}

void JsonLine::add(const char *key, bool value)
{
    appendKey(key);
    m_text += value ? "true" : "false";
}

void JsonLine::add(const char *key, const QString &value)
{
    appendKey(key);
    appendString(m_text, value);
}

void JsonLine::addWord(const char *key, const char *word)
{
    appendKey(key);
    m_text += '"';
    m_text += word;
    m_text += '"';
}

void JsonLine::addBitList(const char *key, quint32 mask)
{
    appendKey(key);
    m_text += '[';
    bool first = true;
    // A mask of 0x22 has bits 1 and 5 set and gives [1,5]. The shifted 1u is unsigned so that bit
    // 31 is well defined too.
    for (int bit = 0; bit < 32; ++bit) {
        if (!(mask & (1u << bit)))
            continue;
        if (!first)
            m_text += ',';
        first = false;
        char digits[4];
        const auto result = std::to_chars(digits, digits + sizeof digits, bit);
        m_text.append(digits, result.ptr);
    }
    m_text += ']';
}

void JsonLine::addRaw(const char *key, const std::string &json)
{
    appendKey(key);
    m_text += json;
}

void JsonLine::end()
{
    m_text += "}\n";
}

void JsonLine::appendNumber(std::string &out, double value)
{
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // Without a precision, to_chars gives the shortest text that parses back
    // to the same double ("3", "1.234", "1e-07").
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

void JsonLine::appendString(std::string &out, const QString &value)
{
    static const char hexDigits[] = "0123456789abcdef";
    out += '"';
    const QByteArray utf8 = value.toUtf8();
    for (const char c : utf8) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the test for
        // control characters below without this cast.
        const unsigned char byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += hexDigits[byte >> 4];
                out += hexDigits[byte & 0xf];
            } else {
                out += c; // UTF-8 passes as it is
            }
        }
    }
    out += '"';
}
