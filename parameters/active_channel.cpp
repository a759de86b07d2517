/*
 * Holds one plain global pointer, null at the start, so callers of ActiveChannel must test it.
 */
#include "parameters/active_channel.h"

namespace {

IActiveChannel* active = nullptr;

}  // namespace

IActiveChannel::~IActiveChannel() = default;

IActiveChannel* ActiveChannel() { return active; }

void SetActiveChannel(IActiveChannel* channel) { active = channel; }
