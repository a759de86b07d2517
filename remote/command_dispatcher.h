#pragma once

#include <cstdint>

namespace remote {

class ICommandHost;
class RecordView;

// Performs one remote command on the host and answers in the record in place, as a client
// reads it when the request returns: the result word is set to 0 first and becomes 1 only for
// a method file that cannot be read (501). The page of the command is shown (the method page
// for 402, 501 and 503, the direct-control page for every other code, unknown ones too); an
// unknown code changes nothing else. A value a command cannot take (NaN, a count, electrode,
// code or mask out of its range, a relative path) is refused before anything is sent or
// written, and reported as a range error. While the command runs the host's messages are
// shown modeless and its questions answer No, so no client waits on a dialog. Exceptions of
// the host are reported the same way; none leaves. GUI thread.
void DispatchCommand(ICommandHost& host, std::uint16_t code, RecordView record);

}  // namespace remote
