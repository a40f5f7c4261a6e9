#pragma once
// <windows.h> without the macros that rename our own functions: the
// platform interface has CopyFile, DeleteFile, CreateWindow, CreateDialog
// and MessageBox of its own, which the A/W macros would turn into the
// system's names. Win32 sources include this instead of <windows.h> and call
// the system's *A functions by their full names.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef CopyFile
#undef DeleteFile
#undef CreateWindow
#undef MessageBox
#undef CreateMutex
#undef OpenMutex
#undef CreateDialog
