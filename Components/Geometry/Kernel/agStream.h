#pragma once
// The kernel object stream: ints and doubles big-endian on every host, one object framed as its
// class name with a zero byte followed by the class's payload, and text output through a
// replaceable print hook. The stream is an opaque handle the kernel only hands to the hooks (a
// FILE* for the defaults).

#include "agTypes.h"

// (buffer, item size, item count, stream) -> whole items transferred.
using ag_fread_func = std::size_t (*)(void* buffer, std::size_t size, std::size_t count, void* stream);
using ag_fwrite_func = std::size_t (*)(const void* buffer, std::size_t size, std::size_t count, void* stream);
using ag_prstr_func = void (*)(const char* text);

// Null until ag_init sets the defaults below.
extern ag_fread_func ag_fread;
extern ag_fwrite_func ag_fwrite;
extern ag_prstr_func ag_prstr;

std::size_t ag_stdio_fread(void* buffer, std::size_t size, std::size_t count, void* stream);
std::size_t ag_stdio_fwrite(const void* buffer, std::size_t size, std::size_t count, void* stream);
void ag_stdout_prstr(const char* text);

// Each returns the previous hook and replaces it only with a non-null argument.
ag_fread_func ag_init_fread(ag_fread_func function);
ag_fwrite_func ag_init_fwrite(ag_fwrite_func function);
ag_prstr_func ag_init_prstr(ag_prstr_func function);

// Counts of whole values transferred (0 for n <= 0 or without a hook).
int ag_fread_ints(std::int32_t* buffer, int n, void* stream);
int ag_fread_doubles(double* buffer, int n, void* stream);
int ag_fwrite_ints(const std::int32_t* buffer, int n, void* stream);
int ag_fwrite_doubles(const double* buffer, int n, void* stream);

// Containers read their elements through ag_read; deeper nesting than this is refused.
constexpr int AG_READ_MAX_DEPTH = 256;

// The class write method's result (0 on success), or -1.
int ag_write(ag_ob* object, void* stream);
// A new object, or null (nothing half-read is returned or left allocated).
ag_ob* ag_read(void* stream);
// 0 or the class print method's result; -1 for a null object or an id without class.
int ag_print(ag_ob* object, int level);
// Formatted text (at most 255 bytes) through the print hook; nothing without a hook.
void ag_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
