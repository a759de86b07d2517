/* A client program of the remote-control library, linked to libKELVO_remdriver.so alone: it
 * drives the KelvoSoft serving slot argv[1] (a simulated instrument on a Randles cell) through
 * a session and prints what it read, one "name value" line each. It exits 0 when every step
 * answered as expected, else with the number of the step that did not.
 * Usage: remote_client <slot> <method file> <data file> */

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "remote/library/kelvo_remdriver.h"

static void Pause(int ms) {
    struct timespec t = {ms / 1000, (long)(ms % 1000) * 1000000L};
    nanosleep(&t, NULL);
}

/* Waits up to seconds for the device status to be wanted. */
static int WaitStatus(int wanted, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
        if (KX_getdevicestatus() == wanted) return 1;
        Pause(50);
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 4) return 100;
    const int slot = atoi(argv[1]);
    const int on = 1;
    if (KX_open() != 0) return 1;
    if (KX_selectdevice(&slot) != 0) return 2;
    if (KX_getdevicestatus() != 0) return 3;
    if (KX_connect(&on) != 0 || !WaitStatus(1, 20)) return 4;
    char serial[9];
    if (KX_readSN(serial) != 0) return 5;
    printf("serial %s\n", serial);
    if (strcmp(serial, "A90001") != 0) return 5;
    const double volts = 0.5;
    if (KX_setcellon(&on) != 0 || KX_setpotential(&volts) != 0) return 6;
    Pause(500);
    double amperes = 0;
    if (KX_getcurrent(&amperes) != 0) return 7;
    printf("current %.9g\n", amperes);
    /* Rs 100 ohm and Rct 1 kohm in series at steady state. */
    if (fabs(amperes - volts / 1100.0) > 0.01 * volts / 1100.0) return 7;
    if (KX_savemethod(argv[2]) != 0) return 8;
    if (KX_readmethod(argv[2]) != 0) return 9;
    if (KX_startmethod("") != 0) return 10;
    if (!WaitStatus(2, 20)) return 11;
    if (!WaitStatus(1, 300)) return 12;
    int count = 0;
    if (KX_Ndatapoints(&count) != 0 || count < 1) return 13;
    printf("points %d\n", count);
    const int last = count;
    double x = 0, y = 0, z = 0;
    if (KX_getdata(&last, &x, &y, &z) != 0) return 14;
    printf("last %.9g %.9g %.9g\n", x, y, z);
    if (KX_savedata(argv[3]) != 0) return 15;
    if (KX_close() != 0) return 16;
    return 0;
}
