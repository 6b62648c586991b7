// The object stream and the print entry point.

#include "agStream.h"

#include "agClass.h"
#include "agGeneric.h"

#include <bit>
#include <cstdio>
#include <cstdarg>
#include <cstring>

// These three pointers are shared by every stream in the process, so replacing one redirects each
// later transfer or print, also one in the middle of an object.
ag_fread_func ag_fread = nullptr;
ag_fwrite_func ag_fwrite = nullptr;
ag_prstr_func ag_prstr = nullptr;

std::size_t ag_stdio_fread(void* buffer, std::size_t size, std::size_t count, void* stream)
{
    return std::fread(buffer, size, count, static_cast<std::FILE*>(stream));
}
std::size_t ag_stdio_fwrite(const void* buffer, std::size_t size, std::size_t count, void* stream)
{
    return std::fwrite(buffer, size, count, static_cast<std::FILE*>(stream));
}
// The text goes through "%s" so that a percent sign in it is printed and not taken as a
// conversion.
void ag_stdout_prstr(const char* text) { std::printf("%s", text); }

// Null asks for the current hook without changing it. For the same reason, handing back a saved
// null does not clear a hook that has been set since.
ag_fread_func ag_init_fread(ag_fread_func function)
{
    const ag_fread_func previous = ag_fread;
    if (function)
        ag_fread = function;
    return previous;
}
ag_fwrite_func ag_init_fwrite(ag_fwrite_func function)
{
    const ag_fwrite_func previous = ag_fwrite;
    if (function)
        ag_fwrite = function;
    return previous;
}
ag_prstr_func ag_init_prstr(ag_prstr_func function)
{
    const ag_prstr_func previous = ag_prstr;
    if (function)
        ag_prstr = function;
    return previous;
}

namespace {

// Stream order is most significant byte first.
std::uint32_t swapBytes(std::uint32_t word) { return __builtin_bswap32(word); }
std::uint64_t swapBytes(std::uint64_t word) { return __builtin_bswap64(word); }

// Swapping is its own inverse, so reading and writing share this function. On a little-endian host
// the integer 1 becomes 0x01000000, which lies in memory as the bytes 00 00 00 01.
template <class Word>
Word toStreamOrder(Word word)
{
    if constexpr (std::endian::native == std::endian::little)
        return swapBytes(word);
    else
        return word;
}

// Reads the block with one hook call, then converts it in place. Word is the unsigned integer of
// Value's size, so a double is swapped as a bit pattern.
template <class Value, class Word>
int readValues(Value* buffer, int n, void* stream)
{
    static_assert(sizeof(Value) == sizeof(Word));
    if (n <= 0 || !buffer || !ag_fread)
        return 0;
    std::size_t read = ag_fread(buffer, sizeof(Value), static_cast<std::size_t>(n), stream);
    // A replaced hook may report more items than were asked for; without this limit the loop below
    // would run past the buffer.
    if (read > static_cast<std::size_t>(n))
        read = static_cast<std::size_t>(n);
    for (std::size_t i = 0; i < read; ++i) {
        Word word;
        // Copying through memcpy keeps a byte-swapped double from being handled as a
        // floating-point value.
        std::memcpy(&word, &buffer[i], sizeof word);
        word = toStreamOrder(word);
        std::memcpy(&buffer[i], &word, sizeof word);
    }
    return static_cast<int>(read);
}

// Converts one item at a time in a local word, so the caller's const buffer keeps host order. The
// count stops at the first item the hook refuses.
template <class Value, class Word>
int writeValues(const Value* buffer, int n, void* stream)
{
    if (n <= 0 || !buffer || !ag_fwrite)
        return 0;
    int written = 0;
    for (; written < n; ++written) {
        Word word;
        std::memcpy(&word, &buffer[written], sizeof word);
        word = toStreamOrder(word);
        if (ag_fwrite(&word, sizeof word, 1, stream) != 1)
            break;
    }
    return written;
}

// Depth of the ag_read calls in progress: containers recurse through it.
int sReadDepth = 0;

} // namespace

int ag_fread_ints(std::int32_t* buffer, int n, void* stream)
{
    return readValues<std::int32_t, std::uint32_t>(buffer, n, stream);
}
int ag_fread_doubles(double* buffer, int n, void* stream) { return readValues<double, std::uint64_t>(buffer, n, stream); }
int ag_fwrite_ints(const std::int32_t* buffer, int n, void* stream)
{
    return writeValues<std::int32_t, std::uint32_t>(buffer, n, stream);
}
int ag_fwrite_doubles(const double* buffer, int n, void* stream)
{
    return writeValues<double, std::uint64_t>(buffer, n, stream);
}

int ag_write(ag_ob* object, void* stream)
{
    if (!stream || !object || !ag_fwrite)
        return -1;
    const ag_class_record* record = ag_get_class_record(ag_id_object(object));
    if (!record || !record->name)
        return -1;
    // The zero byte is written too: ag_read has no other sign of where the name ends.
    const std::size_t bytes = std::strlen(record->name) + 1;
    if (bytes > 100)
        return -1;
    // With an item size of 1 the hook's result counts bytes, so a partly written name shows up as
    // a failure. Nothing rewinds the stream after one.
    if (ag_fwrite(record->name, 1, bytes, stream) != bytes)
        return -1;
    return record->write(object, stream);
}

ag_ob* ag_read(void* stream)
{
    if (!stream || !ag_fread)
        return nullptr;
    if (sReadDepth >= AG_READ_MAX_DEPTH)
        return nullptr;
    char name[100];
    int length = 0;
    // The name has no length prefix, so it is read byte by byte; a larger read could swallow the
    // start of the payload.
    for (;;) {
        char byte;
        if (ag_fread(&byte, 1, 1, stream) != 1)
            return nullptr;
        name[length++] = byte;
        if (byte == '\0')
            break;
        if (length >= 99) // the hundredth byte: at most 98 characters and the zero
            return nullptr;
    }
    const int id = ag_id(name);
    if (id == 0 || !ag_get_class_record(id))
        return nullptr;
    ag_ob* object = ag_create(id);
    if (!object)
        return nullptr;
    ++sReadDepth;
    const int status = ag_get_class_record(id)->read(stream, object);
    --sReadDepth;
    // The object may be only partly filled here, so a class's read method must leave it in a state
    // that ag_delete can take apart.
    if (status != 0) {
        (void)ag_delete(&object);
        return nullptr;
    }
    return object;
}

int ag_print(ag_ob* object, int level)
{
    const int id = ag_id_object(object);
    const ag_class_record* record = id != 0 ? ag_get_class_record(id) : nullptr;
    if (!record)
        return -1;
    char text[1024];
    std::snprintf(text, sizeof text, "CLASS: %s\n", record->name ? record->name : "");
    // The class line is printed at level 0 too; higher levels add the class's own output after it.
    if (ag_prstr)
        ag_prstr(text);
    if (level == 0)
        return 0;
    return record->print(object, level);
}

void ag_printf(const char* format, ...)
{
    if (!ag_prstr)
        return;
    char text[256];
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    ag_prstr(text);
}
