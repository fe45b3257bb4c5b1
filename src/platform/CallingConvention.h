#pragma once

/* How a device library's functions are called. On 32-bit Windows such libraries use the stdcall
   convention (the callee clears the arguments from the stack); 64-bit Windows and Linux have one
   convention only. The one place where the program's C interface depends on the system. */

#if defined(_WIN32) && !defined(_WIN64)
#define VORDAX_CALL __stdcall
#else
#define VORDAX_CALL
#endif
