#pragma once

class TEnvoptionfile;
class TFS_device;
class TQVBdirectcontrol;
class Tdatacalc;
class Tdespatch;
class Tinstrumentcontrol;
class Ttorvane0;

// The parts of one channel that the service controls act on: its two command sets, its link,
// its FastScan board, its conversion and its instrument record. Views into the channel, valid
// as long as the channel; a control takes them from the active channel when it is used.
struct ServiceChannel {
    Tinstrumentcontrol& instrument;
    TQVBdirectcontrol& direct;
    Tdespatch& link;
    TFS_device& fastScan;
    Tdatacalc& dataCalc;
    TEnvoptionfile& record;
};

ServiceChannel ServiceChannelOf(Ttorvane0& channel);
