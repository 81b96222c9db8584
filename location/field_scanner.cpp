#include "location/field_scanner.h"

#include <cstdint>
#include <limits>

namespace {

inline bool isSpace(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline int digitValue(unsigned char c, int base)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16) {
        const unsigned char lower = c | 0x20;
        if (lower >= 'a' && lower <= 'f')
            return lower - 'a' + 10;
    }
    return -1;
}

// The input as sscanf sees it: a string that ends at `end` or at a NUL.
struct Input
{
    const unsigned char *at;
    const unsigned char *end;

    bool atEnd() const { return at == end || *at == 0; }
    void skipSpace()
    {
        while (!atEnd() && isSpace(*at))
            ++at;
    }
};

// What strtol()/strtoul() make of a sign and a digit string, on a platform
// with 64-bit long: the magnitude saturates on overflow.
std::uint32_t convertSigned(bool negative, std::uint64_t magnitude, bool overflow)
{
    constexpr std::uint64_t longMax = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    std::uint64_t value; // two's complement bits of the long result
    if (negative)
        value = (overflow || magnitude > longMax + 1) ? longMax + 1 : 0 - magnitude;
    else
        value = (overflow || magnitude > longMax) ? longMax : magnitude;
    return std::uint32_t(value);
}

std::uint32_t convertUnsigned(bool negative, std::uint64_t magnitude, bool overflow)
{
    if (overflow)
        return 0xFFFFFFFFu; // ULONG_MAX, whatever the sign
    return std::uint32_t(negative ? 0 - magnitude : magnitude);
}

// Reads one %d or %x number. Returns false on a matching failure (no digit).
bool scanNumber(Input &in, int base, std::uint32_t *bits)
{
    bool negative = false;
    bool sawDigit = false;
    if (*in.at == '-' || *in.at == '+') {
        negative = *in.at == '-';
        ++in.at;
    }
    // A leading 0 counts as a digit; for %x an x or X right after it is
    // the base prefix and is consumed even when no digit follows.
    if (!in.atEnd() && *in.at == '0') {
        sawDigit = true;
        ++in.at;
        if (base == 16 && !in.atEnd() && (*in.at | 0x20) == 'x')
            ++in.at;
    }
    std::uint64_t magnitude = 0;
    bool overflow = false;
    while (!in.atEnd()) {
        const int digit = digitValue(*in.at, base);
        if (digit < 0)
            break;
        sawDigit = true;
        std::uint64_t next;
        if (__builtin_mul_overflow(magnitude, std::uint64_t(base), &next)
            || __builtin_add_overflow(next, std::uint64_t(digit), &next))
            overflow = true; // saturated; the remaining digits are still consumed
        else
            magnitude = next;
        ++in.at;
    }
    if (!sawDigit)
        return false;
    *bits = base == 10 ? convertSigned(negative, magnitude, overflow)
                       : convertUnsigned(negative, magnitude, overflow);
    return true;
}

} // namespace

int scanFields(const char *input, int length, const char *format, void *const *targets)
{
    Input in{reinterpret_cast<const unsigned char *>(input),
             reinterpret_cast<const unsigned char *>(input) + (length > 0 ? length : 0)};
    int done = 0;
    int nextTarget = 0;
    bool skipSpace = false;
    const int endOfInput = -1;

    for (const char *f = format; *f;) {
        const unsigned char fc = static_cast<unsigned char>(*f++);
        if (fc != '%') {
            if (isSpace(fc)) {
                skipSpace = true;
                continue;
            }
            // A literal: the end of input here is an input failure, also
            // while skipping the white space a format space asked for.
            if (in.atEnd())
                return done ? done : endOfInput;
            if (skipSpace) {
                while (isSpace(*in.at)) {
                    ++in.at;
                    if (in.atEnd())
                        return done ? done : endOfInput;
                }
                skipSpace = false;
            }
            if (*in.at != fc)
                return done;
            ++in.at;
            continue;
        }

        const char conversion = *f;
        if (conversion == 0)
            return done;
        ++f;
        if (conversion != 'c' || skipSpace) {
            in.skipSpace();
            skipSpace = false;
        }
        if (in.atEnd())
            return done ? done : endOfInput;

        switch (conversion) {
        case 'c':
            *static_cast<char *>(targets[nextTarget++]) = static_cast<char>(*in.at++);
            ++done;
            break;
        case 'd':
        case 'x': {
            std::uint32_t bits = 0;
            if (!scanNumber(in, conversion == 'd' ? 10 : 16, &bits))
                return done;
            if (conversion == 'd')
                *static_cast<int *>(targets[nextTarget++]) = static_cast<int>(bits);
            else
                *static_cast<unsigned int *>(targets[nextTarget++]) = bits;
            ++done;
            break;
        }
        default:
            return done; // not used by any report format
        }
    }
    return done;
}
