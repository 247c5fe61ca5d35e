// Plain Windows-style scalar types shared by the platform stand-ins.
#pragma once
#if defined(_WIN32)
// On Windows these are the system's own.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#else
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using INT = int32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using SHORT = int16_t;
using BOOL = int32_t;
using HRESULT = int32_t;

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

// Opaque window handle; the backends define what it points at.
struct WindowObject;
using HWND = WindowObject*;
#endif
