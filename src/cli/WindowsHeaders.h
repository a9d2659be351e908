#pragma once
// windows.h as the command line's own files use it (files, consoles): without the
// rarely used parts, and without the min and max macros that would rewrite
// std::min and std::max.

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif
