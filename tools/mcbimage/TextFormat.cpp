/*
 * Converts between raw byte strings and the quoted literals of the assembler's text, and parses
 * its integer tokens. quote escapes only bytes that cannot stand as printable ASCII or well-formed
 * UTF-8, and unquote reverses every escape quote produces, so its output reads back to the
 * original bytes. Small helpers validate UTF-8 sequences, encode code points and read hex digits.
 */
#include "TextFormat.h"

#include <cstdio>

#include "ImageModel.h"

namespace McbImage {

namespace {

// Length of a well-formed UTF-8 sequence of two or more bytes at s[i], or 0.
size_t utf8SequenceLength(const std::string& s, size_t i) {
    // Each lead-byte range fixes the sequence length and the smallest code point it may encode.
    // Leads 0xC0 and 0xC1, and leads above 0xF4, are refused outright.
    unsigned char b0 = s[i];
    size_t n = 0;
    uint32_t min = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    // 0x7F >> n keeps the payload bits of the lead byte. Example: E2 82 AC gives 0x2, then 0x82,
    // then 0x20AC; that is at least 0x800, so 3 is returned.
    uint32_t cp = b0 & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        unsigned char b = s[i + k];
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Refuses overlong forms, values past 0x10FFFF and UTF-16 surrogates. So ED A0 80, which
    // decodes to 0xD800, is escaped byte by byte.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// Encodes cp as one to four bytes; for example, 0xE9 gives C3 A9. Callers keep cp at or below
// 0x10FFFF.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string quote(const std::string& bytes) {
    std::string out = "\"";
    for (size_t i = 0; i < bytes.size();) {
        unsigned char c = bytes[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else if (size_t n = utf8SequenceLength(bytes, i)) {
            out.append(bytes, i, n);
            i += n;
            continue;
        } else {
            char hex[8];
            // Any other byte becomes an upper-case \xNN escape, including 0x7F, stray continuation
            // bytes and other control bytes.
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
        ++i;
    }
    return out + "\"";
}

// Walks forward from the opening quote. pos changes only when the closing quote is found. A
// backslash as the last character ends the loop, which reports an unterminated string.
std::string unquote(const std::string& text, size_t& pos) {
    if (pos >= text.size() || text[pos] != '"') throw ToolError("expected a quoted string");
    std::string out;
    for (size_t i = pos + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            pos = i + 1;
            return out;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= text.size()) break;
        switch (text[i]) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '"':
            case '\\':
                out += text[i];
                break;
            case 'x': {
                // Both digits must lie before the end of text. A missing or bad high digit also
                // makes lo -1, so one check covers both digits. The pair gives a raw byte, not a
                // code point.
                int hi = i + 2 < text.size() ? hexDigit(text[i + 1]) : -1;
                int lo = hi >= 0 ? hexDigit(text[i + 2]) : -1;
                if (lo < 0) throw ToolError("\\x needs two hexadecimal digits");
                out += char(hi * 16 + lo);
                i += 2;
                break;
            }
            case 'u': {
                if (i + 1 >= text.size() || text[i + 1] != '{') throw ToolError("\\u needs {HEX}");
                uint32_t cp = 0;
                size_t k = i + 2;
                int digits = 0;
                // Reads up to six hex digits before the '}'; a seventh digit or any non-hex
                // character throws.
                for (; k < text.size() && text[k] != '}'; ++k, ++digits) {
                    int d = hexDigit(text[k]);
                    if (d < 0 || digits >= 6) throw ToolError("bad \\u{...} escape");
                    cp = cp * 16 + uint32_t(d);
                }
                if (k >= text.size() || digits == 0 || cp > 0x10FFFF) throw ToolError("bad \\u{...} escape");
                appendUtf8(out, cp);
                i = k;
                break;
            }
            default:
                throw ToolError(std::string("unknown escape \\") + text[i]);
        }
    }
    throw ToolError("unterminated string");
}

// Accepts an optional '-', then 0x or 0X for base 16. A lone '-', a bare '0x' and an empty token
// are refused. Letters pass hexDigit but fail d >= base in decimal. The magnitude is capped at
// 0xFFFFFFFF after each digit, so results lie between -4294967295 and 4294967295; for example,
// -0x10 gives -16. Whether a value fits its field is left to the caller.
bool parseNumber(const std::string& token, int64_t& value) {
    size_t i = 0;
    bool negative = false;
    if (i < token.size() && token[i] == '-') {
        negative = true;
        ++i;
    }
    int base = 10;
    if (token.size() > i + 1 && token[i] == '0' && (token[i + 1] == 'x' || token[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= token.size()) return false;
    uint64_t v = 0;
    for (; i < token.size(); ++i) {
        int d = hexDigit(token[i]);
        if (d < 0 || d >= base) return false;
        v = v * uint64_t(base) + uint64_t(d);
        if (v > 0xFFFFFFFFull) return false;
    }
    value = negative ? -int64_t(v) : int64_t(v);
    return true;
}

}  // namespace McbImage
