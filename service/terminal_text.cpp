/*
 * Converts received bytes to UTF-8 one at a time, with a table for the upper half, and keeps
 * nothing between calls, so a stream may be cut at any byte and the converted pieces joined.
 */
#include "service/terminal_text.h"

#include <array>

namespace {

// Bytes 128..255 of code page 437 as UTF-8.
constexpr std::array<const char8_t*, 128> kUpperHalf = {
    u8"Ç", u8"ü", u8"é", u8"â", u8"ä", u8"à", u8"å", u8"ç", u8"ê", u8"ë", u8"è", u8"ï", u8"î",
    u8"ì", u8"Ä", u8"Å", u8"É", u8"æ", u8"Æ", u8"ô", u8"ö", u8"ò", u8"û", u8"ù", u8"ÿ", u8"Ö",
    u8"Ü", u8"¢", u8"£", u8"¥", u8"₧", u8"ƒ", u8"á", u8"í", u8"ó", u8"ú", u8"ñ", u8"Ñ", u8"ª",
    u8"º", u8"¿", u8"⌐", u8"¬", u8"½", u8"¼", u8"¡", u8"«", u8"»", u8"░", u8"▒", u8"▓", u8"│",
    u8"┤", u8"╡", u8"╢", u8"╖", u8"╕", u8"╣", u8"║", u8"╗", u8"╝", u8"╜", u8"╛", u8"┐", u8"└",
    u8"┴", u8"┬", u8"├", u8"─", u8"┼", u8"╞", u8"╟", u8"╚", u8"╔", u8"╩", u8"╦", u8"╠", u8"═",
    u8"╬", u8"╧", u8"╨", u8"╤", u8"╥", u8"╙", u8"╘", u8"╒", u8"╓", u8"╫", u8"╪", u8"┘", u8"┌",
    u8"█", u8"▄", u8"▌", u8"▐", u8"▀", u8"α", u8"ß", u8"Γ", u8"π", u8"Σ", u8"σ", u8"µ", u8"τ",
    u8"Φ", u8"Θ", u8"Ω", u8"δ", u8"∞", u8"φ", u8"ε", u8"∩", u8"≡", u8"±", u8"≥", u8"≤", u8"⌠",
    u8"⌡", u8"÷", u8"≈", u8"°", u8"∙", u8"·", u8"√", u8"ⁿ", u8"²", u8"■", u8" ",
};

constexpr unsigned char kEscape = 27;
constexpr unsigned char kReturn = 13;

}  // namespace

std::string TerminalText(std::string_view received) {
    std::string text;
    for (const char c : received) {
        // Where char is signed, byte 225 would be negative, count as below 128 and go out as a raw
        // byte. Unsigned, it gives index 225 - 128 = 97, the entry "ß", whose two UTF-8 bytes are
        // appended.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == kEscape)
            text += "ESC";
        else if (byte == kReturn)
            continue;
        else if (byte < 128)
            text += c;
        else
            for (const char8_t* p = kUpperHalf[byte - 128]; *p != 0; ++p)
                text += static_cast<char>(*p);
    }
    return text;
}
