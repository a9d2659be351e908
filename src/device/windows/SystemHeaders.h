#pragma once
// The Windows SDK headers the backend is written against, in the order they need.
// Include this after every header of our own: winnt.h defines RtlMoveMemory as a
// macro, which would rewrite the declaration of HidPlatform::RtlMoveMemory.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

// clang-format off
#include <windows.h>
#include <dbt.h>
#include <setupapi.h>
// clang-format on

// The HID headers declare C functions without extern "C" guards of their own; a C++
// caller would otherwise look for mangled names that hid.dll does not export.
extern "C" {
#include <hidsdi.h>
#include <hidpi.h>
}

// Not every SDK defines it (it lives beside the NTSTATUS facility codes).
#ifndef HIDP_STATUS_SUCCESS
#define HIDP_STATUS_SUCCESS (static_cast<NTSTATUS>(0x00110000L))
#endif
