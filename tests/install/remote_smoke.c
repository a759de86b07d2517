/* A client of the installed remote-control library, built through its pkg-config file. It
 * touches no running KelvoSoft: it checks the calls whose answers do not depend on one.
 * Exits 0, else the number of the step that answered wrongly. */

#include <stdio.h>

#include <kelvo_remdriver.h>

int main(void) {
    if (KX_getdevicestatus() != -1) return 1; /* before KX_open */
    if (KX_close() != -1) return 2;
    if (KX_open() != 0) return 3;
    if (KX_close() != 0) return 4;
    if (KX_close() != -1) return 5;
    puts("remote library answered");
    return 0;
}
