// Helpers that only the Windows sources of the system layer share: the
// conversion between the program's UTF-8 names and the wide names of the
// Windows API, and errno from a Windows error code.
#pragma once
#include <windows.h>

#include <string>

// name as UTF-16; a name that is no valid UTF-8 is taken in the system's
// code page, as the C library would take it.
std::wstring sys_widen(const char* name);
std::string sys_narrow(const wchar_t* name);
// Sets errno from a Windows error code and returns it.
int sys_seterrno(DWORD err);
// Windows' text for the error code, in UTF-8 without the line end.
std::string sys_errortext(DWORD err);
