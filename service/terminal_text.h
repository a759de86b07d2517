#pragma once

#include <string>
#include <string_view>

// The service window's terminal shows what the instrument's boot shell and firmware print as
// the IBM PC's code page 437, the character set they were written for: LF starts a new line, CR
// is dropped (the shell ends its lines with CR LF) and the escape character 27 shows as the
// three letters "ESC", so that a control sequence can be read.
// Returns the bytes as UTF-8 text.
std::string TerminalText(std::string_view received);
