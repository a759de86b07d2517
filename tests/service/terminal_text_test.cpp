/*
 * Checks that received bytes, read as code page 437, come out as UTF-8, with escape spelled ESC
 * and CR LF reduced to LF.
 */
#include "service/terminal_text.h"

#include <gmock/gmock.h>

#include <string>

namespace {

TEST(TerminalText, ShowsCodePage437WithEscapeSpelledOut) {
    struct Case {
        std::string received;
        std::string shown;
    };
    // The first literal is split because a hex escape would swallow the A.
    const Case cases[] = {
        {"\x1b"
         "A",
         "ESCA"},
        {"ok\r\n", "ok\n"},
        {"\x82", "\xC3\xA9"},                      // é
        {"\xB0\xDB", "\xE2\x96\x91\xE2\x96\x88"},  // light shade, full block
        {"\xE1", "\xC3\x9F"},                      // ß
        {"\xFF", "\xC2\xA0"},                      // no-break space
        {"\x1b[2J", "ESC[2J"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.received));
        EXPECT_EQ(TerminalText(c.received), c.shown);
    }
}

}  // namespace
