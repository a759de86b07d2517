/*
 * Holds the program's single set of service values, created on first use.
 */
#include "service/service_values.h"

void ServiceValues::Reset() { *this = ServiceValues(); }

ServiceValues& ProgramServiceValues() {
    static ServiceValues values;
    return values;
}
