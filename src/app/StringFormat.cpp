/*
 * Formats into a growing buffer until the text and its terminator fit.
 */
#include "app/StringFormat.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

std::string string_format(const char* format, ...) {
    int size = static_cast<int>(std::strlen(format)) * 2;
    if (size < 1) size = 1;
    std::vector<char> buffer;
    for (;;) {
        buffer.resize(size);
        va_list args;
        // Restarted each pass, because vsnprintf uses the arguments up. With size 4 and needed 10,
        // size grows by 7 to 11.
        va_start(args, format);
        int needed = std::vsnprintf(buffer.data(), buffer.size(), format, args);
        va_end(args);
        if (needed >= 0 && needed < size) return std::string(buffer.data(), needed);
        // grow by however much was missing (a negative result means "try bigger")
        size += std::abs(needed - size + 1);
    }
}
