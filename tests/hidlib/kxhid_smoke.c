/* A C program against the shared library: the header is plain C and, with no instrument
 * attached, the library lists none and refuses to open one. */
#include <stdio.h>

#include "hidlib/kxhid.h"

int main(void) {
    KX_DWORD count = 99;
    KX_HANDLE handle = 0;
    KX_DWORD receive = 0;
    KX_DWORD send = 0;
    if (KX_ListDevices(&count, 0, KX_LIST_NUMBER_ONLY) != KX_OK || count != 0) {
        fprintf(stderr, "expected no instruments, listed %u\n", (unsigned)count);
        return 1;
    }
    if (KX_Open(0, &handle) != KX_INVALID_ARGS || handle != 0) {
        fprintf(stderr, "KX_Open without instruments did not answer 16\n");
        return 1;
    }
    if (KX_GetBufferSizes(&receive, &send) != KX_OK || receive != 16384 || send != 16384) {
        fprintf(stderr, "unexpected ring sizes %u %u\n", (unsigned)receive, (unsigned)send);
        return 1;
    }
    return 0;
}
