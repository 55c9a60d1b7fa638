#pragma once
// The text of a real number that reads back as exactly the same value: the property-list
// writers (XML's <real>, the JSON form) print every number this way, so a saved value is the
// value read, bit for bit (-0.0, 2^53 and 0.1 * 3 included).
#include <charconv>
#include <string>

// The shortest "%g" text, at six to nine significant digits for a float and fifteen to
// seventeen for a double, that reads back as exactly the same value. std::to_chars prints
// as printf's "%.*g" does, without its locale and format parsing. The sign of a zero is kept.
template <typename Real> std::string KFShortestRealText(Real value, int fewest, int most) {
    char buffer[48];
    std::to_chars_result printed{buffer, std::errc()};
    for (int precision = fewest; precision <= most; precision++) {
        printed = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
        Real read = 0;
        std::from_chars(buffer, printed.ptr, read);
        if (read == value) {
            break;
        }
    }
    return std::string(buffer, printed.ptr);
}
