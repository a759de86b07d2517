/*
 * Gathers references to a channel's parts into one ServiceChannel; the initializers must follow
 * its member order.
 */
#include "service/service_channel.h"

#include "channel/torvane0.h"

ServiceChannel ServiceChannelOf(Ttorvane0& channel) {
    return ServiceChannel{channel.InstrumentControl(), channel.DirectControl(),
                          channel.Despatcher(),        channel.FastScanDevice(),
                          channel.DataCalc(),          channel.Record()};
}
