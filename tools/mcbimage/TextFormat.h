#pragma once
// Pieces of the assembler's text format that both directions share: quoted
// byte strings and numbers.
#include <cstdint>
#include <string>

namespace McbImage {

// A quoted literal for any bytes: printable ASCII and well-formed UTF-8 stay
// as they are; '"' and '\' are escaped; \n, \t and \r name their bytes; any
// other byte becomes \xNN.
std::string quote(const std::string& bytes);

// Reads the quoted literal starting at text[pos] (a '"') and returns its bytes;
// pos ends after the closing quote. Besides the escapes above, \u{HEX} gives
// the UTF-8 form of a code point. Throws ToolError on a malformed literal.
std::string unquote(const std::string& text, size_t& pos);

// Parses a decimal or 0x-hexadecimal integer with an optional '-'; false when
// `token` is not a number.
bool parseNumber(const std::string& token, int64_t& value);

}  // namespace McbImage
