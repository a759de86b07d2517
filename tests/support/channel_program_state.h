#pragma once

#include "channel/torvane0.h"
#include "data/data_library_state.h"
#include "data/datahandoptions.h"
#include "instrument/envoptionfile.h"
#include "instrument/usb_drv1.h"
#include "parameters/choice_lists.h"
#include "parameters/g_database.h"

// Puts back every program-wide object that channels touch, for the next test. Free the
// channels first.
inline void ResetChannelProgramState() {
    ProgramChannels().Reset();
    InstrumentRecords().Reset();
    UsbPorts().Reset();
    ProgramParameterFramework().Reset();
    ProgramChoiceLists().Reset();
    ProgramDataHandlingOptions().Reset();
    ProgramDataLibraryState().Reset();
}
