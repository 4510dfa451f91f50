// The assembler: one pass over the lines builds the model and records every
// symbolic reference; a second step resolves them once all names are known.
#include "Assembler.h"

#include <cctype>
#include <functional>
#include <map>

#include "Instructions.h"
#include "NativeGroups.h"
#include "TextFormat.h"

namespace McbImage {

namespace {

// One piece of a line; quoted marks text read from a string literal, so a quoted token never
// counts as a name, number or mnemonic.
struct Token {
    std::string text;
    bool quoted = false;
};

// Spaces, tabs, carriage returns and commas all separate tokens, and a # or ; outside a string
// starts a comment that ends the line. A quote starts a string that unquote reads from position i.
// Any other run of characters up to a separator, comment sign or quote is one plain token. For
// example, 'push 5, "a b" # x' gives push, 5 and the quoted a b.
std::vector<Token> tokenize(const std::string& line) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == ',') {
            ++i;
        } else if (c == '#' || c == ';') {
            break;
        } else if (c == '"') {
            tokens.push_back({unquote(line, i), true});
        } else {
            size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != ',' &&
                   line[i] != '#' && line[i] != ';' && line[i] != '"')
                ++i;
            tokens.push_back({line.substr(start, i - start), false});
        }
    }
    return tokens;
}

// A name starts with a letter, underscore, dot or dollar sign and goes on with letters, digits and
// those same marks. So .L1 and $x are names, while 1x is not; tokens with a leading digit are left
// to parseNumber.
bool isName(const std::string& s) {
    if (s.empty() || !(isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_' || s[0] == '.' || s[0] == '$'))
        return false;
    for (char c : s)
        if (!(isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$')) return false;
    return true;
}

// A number, or a name to look up in one of the assembler's name spaces.
struct Reference {
    std::string name;
    int64_t number = 0;
    bool quoted = false;
    // A reference is a name when it has one or came from a quoted token; otherwise number holds
    // its value.
    bool isName() const { return !name.empty() || quoted; }
};

// Each space has its own map, so a label and a class may share a name without clashing.
enum class Space { Label, Class, Method, String, VirtualExport };

// Words used in error messages; any value not listed falls to virtual export.
const char* spaceName(Space s) {
    switch (s) {
        case Space::Label:
            return "label";
        case Space::Class:
            return "class";
        case Space::Method:
            return "method";
        case Space::String:
            return "string";
        default:
            return "virtual export";
    }
}

// Holds the image being built, the current line's tokens with a read cursor, and the record
// (virtual export, class or method) that attribute lines extend. It also keeps one name map per
// space and the deferred lookups. An instance is used once, because run moves the image out.
class Assembler {
public:
    // Splits the source at newlines, including a last line without one: the loop runs while start
    // <= size, so "a\nb" gives lines a and b, and "a\n" gives a and an empty line. Errors thrown
    // while a line is read get that line's number in front.
    Image run(const std::string& source) {
        size_t start = 0;
        while (start <= source.size()) {
            size_t end = source.find('\n', start);
            if (end == std::string::npos) end = source.size();
            ++mLine;
            try {
                line(tokenize(source.substr(start, end - start)));
            } catch (const ToolError& e) {
                fail(e.what());
            }
            start = end + 1;
        }
        // Deferred lookups run only after every line is read, so a jump, export or operand may
        // name a label, class or method defined further down.
        for (auto& resolve : mResolves) resolve();
        return std::move(mImage);
    }

private:
    // Prefixes the current line number; run uses it to wrap errors raised while reading a line.
    [[noreturn]] void fail(const std::string& message) const {
        throw ToolError("line " + std::to_string(mLine) + ": " + message);
    }
    // Throws without a line number; run's catch adds it.
    [[noreturn]] static void error(const std::string& message) { throw ToolError(message); }

    // --- lines -------------------------------------------------------------------------------
    void line(std::vector<Token> t) {
        // Blank and comment-only lines give no tokens. A first plain token longer than one
        // character that ends in ':' is a label bound to the current code size, so it names the
        // address of the next instruction or bytes. A label may stand alone or come before
        // anything else on the line.
        if (t.empty()) return;
        if (!t[0].quoted && t[0].text.size() > 1 && t[0].text.back() == ':') {
            std::string label = t[0].text.substr(0, t[0].text.size() - 1);
            if (!isName(label)) error("bad label '" + label + "'");
            define(mLabels, label, int64_t(mImage.code.size()), Space::Label);
            t.erase(t.begin());
            if (t.empty()) return;
        }
        // mNext starts at 1 because token 0 is the directive or mnemonic; the helpers below
        // consume tokens by advancing mNext.
        mTokens = std::move(t);
        mNext = 1;
        const std::string& word = mTokens[0].text;
        if (mTokens[0].quoted) error("a line cannot start with a string");
        if (word == "image") {
            mImage.identifier = quoted();
        } else if (word == "widths") {
            // Reads one width for each slot of the image's widths array; each must be 1, 2 or 4.
            for (uint8_t& w : mImage.widths) w = width();
        } else if (word == "globals") {
            mImage.globalDataSize = uint32_t(number(0, 0xFFFFFFFFll));
        } else if (word == "export") {
            directExport();
        } else if (word == "virtual") {
            // A virtual export is named by its quoted string. emplace keeps the first position
            // when a name repeats, so a later duplicate can only be reached by its number. Entry
            // lines that follow attach to this export.
            mImage.virtualExports.push_back({quoted(), {}});
            mVirtualNames.emplace(mImage.virtualExports.back().name, int64_t(mImage.virtualExports.size() - 1));
            mRecord = Record::VirtualExport;
        } else if (word == "entry") {
            entry();
        } else if (word == "class") {
            mImage.classes.emplace_back();
            mRecord = Record::Class;
            // Classes and methods may be left unnamed and are then referred to by index;
            // attributes may follow on the same line.
            optionalName(mClasses, int64_t(mImage.classes.size() - 1), Space::Class);
            attributes();
        } else if (word == "method") {
            mImage.methods.emplace_back();
            mRecord = Record::Method;
            optionalName(mMethods, int64_t(mImage.methods.size() - 1), Space::Method);
            attributes();
        } else if (word == "string") {
            int64_t index = int64_t(mImage.strings.size());
            // A string may carry a name before its quoted text; the name maps to the string's
            // index.
            if (!peek().quoted) define(mStrings, nameToken(), index, Space::String);
            mImage.strings.push_back(quoted());
        } else if (word == "bytes") {
            while (mNext < mTokens.size()) mImage.code.push_back(uint8_t(number(-128, 255)));
        } else if (isAttribute(word)) {
            // An attribute line without a directive continues the current class or method; mNext
            // goes back to 0 so the first word is read as a key.
            mNext = 0;
            attributes();
        } else {
            instruction(word);
        }
        // Every directive must use up its whole line; leftover tokens are an error rather than
        // ignored.
        if (mNext < mTokens.size()) error("unexpected '" + mTokens[mNext].text + "'");
    }

    // The record that later attribute and entry lines extend; it stays on the last class, method
    // or virtual export until another one starts.
    enum class Record { None, VirtualExport, Class, Method };

    // Keys that begin an attribute. optionalName checks this list too, so "class width 4" leaves
    // the class unnamed instead of naming it width.
    static bool isAttribute(const std::string& w) {
        return w == "width" || w == "parent" || w == "parentflag" || w == "params" || w == "results" || w == "locals" ||
               w == "refs" || w == "arrays" || w == "refs2" || w == "arrays2" || w == "ignored";
    }

    // Reads a quoted name, then a code label or address, then a method name or number. The entry
    // is pushed with zero placeholders and then filled by index. That index still finds the entry
    // after the vector has grown, when a reference taken now would dangle.
    void directExport() {
        mImage.directExports.push_back({quoted(), 0, 0});
        size_t i = mImage.directExports.size() - 1;
        resolveLater(reference(), Space::Label,
                     [this, i](int64_t v) { mImage.directExports[i].codeAddress = uint32_t(v); });
        resolveLater(reference(), Space::Method,
                     [this, i](int64_t v) { mImage.directExports[i].methodNumber = uint32_t(v); });
    }

    // Adds a class, code and method triple to the most recent virtual export. The at lambda looks
    // the entry up by export and entry index only when a store runs, since later pushes can
    // reallocate both vectors first.
    void entry() {
        if (mRecord != Record::VirtualExport) error("'entry' belongs to a 'virtual' export");
        size_t e = mImage.virtualExports.size() - 1;
        std::vector<VirtualEntry>& entries = mImage.virtualExports[e].entries;
        entries.emplace_back();
        size_t k = entries.size() - 1;
        auto at = [this, e, k]() -> VirtualEntry& { return mImage.virtualExports[e].entries[k]; };
        resolveLater(reference(), Space::Class, [at](int64_t v) { at().classNumber = uint32_t(v); });
        resolveLater(reference(), Space::Label, [at](int64_t v) { at().codeAddress = uint32_t(v); });
        resolveLater(reference(), Space::Method, [at](int64_t v) { at().methodNumber = uint32_t(v); });
    }

    // Attributes of the current class or method: "key value" pairs and lists.
    void attributes() {
        // Consumes keys until the line ends, and each key's handler reads its own values.
        // List-valued keys take the rest of the line, so they must come last.
        while (mNext < mTokens.size()) {
            std::string key = mTokens[mNext++].text;
            if (mRecord == Record::Class) {
                classAttribute(key);
            } else if (mRecord == Record::Method) {
                methodAttribute(key);
            } else {
                error("'" + key + "' outside a class or method");
            }
        }
    }

    // Applies to the last class defined; c is kept as an index so the deferred stores find the
    // class after the vector grows.
    void classAttribute(const std::string& key) {
        size_t c = mImage.classes.size() - 1;
        ClassDef& def = mImage.classes[c];
        if (key == "width") {
            def.width = width();
        } else if (key == "parent") {
            // parent alone sets the flag to 1 but keeps an earlier parentflag value, while
            // parentflag overrides it with any nonzero value. So the two attributes may come in
            // either order.
            if (def.hasParent == 0) def.hasParent = 1;
            resolveLater(reference(), Space::Class, [this, c](int64_t v) { mImage.classes[c].parent = uint32_t(v); });
        } else if (key == "parentflag") {
            def.hasParent = uint32_t(number(1, 0xFFFFFFFFll));
        } else if (key == "refs") {
            numbers(def.references);
        } else if (key == "arrays") {
            arrays(def.arrays);
        } else if (key == "ignored") {
            // Reads class references up to the line's end; each gets a zero slot first, which is
            // filled by index once resolved.
            while (mNext < mTokens.size()) {
                def.ignored.push_back(0);
                size_t k = def.ignored.size() - 1;
                resolveLater(reference(), Space::Class,
                             [this, c, k](int64_t v) { mImage.classes[c].ignored[k] = uint32_t(v); });
            }
        } else {
            error("'" + key + "' is not a class attribute");
        }
    }

    // Applies to the last method defined; a plain reference is enough here because none of these
    // values is stored later.
    void methodAttribute(const std::string& key) {
        MethodDef& def = mImage.methods.back();
        if (key == "width") {
            def.width = width();
        } else if (key == "params") {
            def.parameterWords = uint32_t(number(0, 0xFFFFFFFFll));
        } else if (key == "results") {
            def.resultWords = uint32_t(number(0, 0xFFFFFFFFll));
        } else if (key == "locals") {
            def.localWords = uint32_t(number(0, 0xFFFFFFFFll));
        } else if (key == "refs") {
            numbers(def.firstReferences);
        } else if (key == "arrays") {
            arrays(def.firstArrays);
        } else if (key == "refs2") {
            numbers(def.secondReferences);
        } else if (key == "arrays2") {
            arrays(def.secondArrays);
        } else {
            error("'" + key + "' is not a method attribute");
        }
    }

    // Offsets up to the end of the line.
    void numbers(std::vector<uint32_t>& out) {
        while (mNext < mTokens.size()) out.push_back(uint32_t(number(-0x80000000ll, 0xFFFFFFFFll)));
    }

    // OFFSET:ref, OFFSET:data or OFFSET:FLAGBYTE up to the end of the line.
    void arrays(std::vector<ArrayField>& out) {
        // Each item is one token: 8:ref gives offset 8 with flag 0xFF, 12:data gives offset 12
        // with flag 0, and 4:3 gives offset 4 with flag 3.
        while (mNext < mTokens.size()) {
            const std::string& item = mTokens[mNext++].text;
            size_t colon = item.find(':');
            int64_t offset = 0, flag = 0;
            if (colon == std::string::npos || !parseNumber(item.substr(0, colon), offset))
                error("array field '" + item + "' is not OFFSET:ref or OFFSET:data");
            std::string kind = item.substr(colon + 1);
            if (kind == "ref") {
                flag = 0xFF;
            } else if (kind == "data") {
                flag = 0;
            } else if (!parseNumber(kind, flag) || flag < 0 || flag > 255) {
                error("array flag '" + kind + "' is not ref, data or a byte");
            }
            out.push_back({uint8_t(flag), uint32_t(offset)});
        }
    }

    // --- instructions ------------------------------------------------------------------------
    void instruction(const std::string& mnemonic) {
        // Finds the opcode by searching all 256 table entries for a defined one with this
        // mnemonic, and the first match wins. The opcode byte is emitted first, then each operand
        // in table order.
        const InstructionInfo* info = nullptr;
        int opcode = 0;
        for (; opcode < 256; ++opcode)
            if (kInstructionTable[opcode].isDefined() && mnemonic == kInstructionTable[opcode].mnemonic) {
                info = &kInstructionTable[opcode];
                break;
            }
        if (!info) error("unknown instruction or directive '" + mnemonic + "'");
        size_t start = mImage.code.size();
        mImage.code.push_back(uint8_t(opcode));
        // The address of the instruction's final byte, from which jump offsets are measured. For
        // example, a 3-byte instruction at 10 has last 12, so a jump to a label at 20 stores 8.
        const size_t last = start + info->length - 1;
        for (int k = 0; k < info->operandCount; ++k) {
            // Too few operands fail here; extra tokens are caught by the check at the end of line.
            if (mNext >= mTokens.size())
                error(mnemonic + " needs " + std::to_string(info->operandCount) + " operand(s)");
            operand(info->operands[k], last);
        }
    }

    // Reserves the operand's bytes at once, so later operands land after them, then fills them now
    // or when the name resolves. store writes v lowest byte first and keeps only size bytes, so -1
    // in one byte becomes 0xFF.
    void operand(OperandKind kind, size_t lastByte) {
        size_t at = mImage.code.size();
        int size = operandSize(kind);
        mImage.code.resize(at + size_t(size));
        auto store = [this, at, size](int64_t v) {
            for (int i = 0; i < size; ++i) mImage.code[at + size_t(i)] = uint8_t(uint64_t(v) >> (8 * i));
        };
        switch (kind) {
            // Signed and unsigned byte forms are both accepted, so -128..255 covers either reading
            // of the byte.
            case OperandKind::S8:
            case OperandKind::Image8:
            case OperandKind::ArraySize8:
                store(number(-128, 255));
                break;
            case OperandKind::U8:
                store(number(0, 255));
                break;
            case OperandKind::I32:
                store(number(-0x80000000ll, 0xFFFFFFFFll));
                break;
            // A plain token that is not a number is looked up as a native group name. Numbers and
            // quoted tokens go through number, so a quoted token fails there with its own message.
            case OperandKind::NativeGroup8: {
                const Token& t = mTokens[mNext];
                int64_t v = 0;
                if (!t.quoted && !parseNumber(t.text, v)) {
                    v = nativeGroupNumber(t.text.c_str());
                    if (v < 0) error("unknown native group '" + t.text + "'");
                    ++mNext;
                } else {
                    v = number(-128, 255);
                }
                store(v);
                break;
            }
            // A numeric operand is the raw offset, accepted in either its signed or unsigned form.
            // A label becomes an offset from the instruction's last byte, and that offset is
            // checked against the signed range once the label's address is known.
            case OperandKind::Jump16:
            case OperandKind::Jump32: {
                Reference r = reference();
                const int64_t lo = size == 2 ? -32768 : -0x80000000ll, hi = size == 2 ? 32767 : 0x7FFFFFFFll;
                if (!r.isName()) {
                    store(checked(r.number, lo, size == 2 ? 65535 : 0xFFFFFFFFll));
                    break;
                }
                // The line is captured because this check runs after all lines are read, when
                // mLine is the last line.
                int line = mLine;
                resolveLater(r, Space::Label, [store, lastByte, lo, hi, line](int64_t target) {
                    int64_t offset = target - int64_t(lastByte);
                    if (offset < lo || offset > hi)
                        throw ToolError("line " + std::to_string(line) + ": jump offset " + std::to_string(offset) +
                                        " does not fit");
                    store(offset);
                });
                break;
            }
            // The remaining kinds hold an index or an address: resolveLater stores a number at
            // once or defers a name lookup in the matching space.
            case OperandKind::String32:
                resolveLater(reference(), Space::String, store);
                break;
            case OperandKind::Class32:
            case OperandKind::CatchClass32:
                resolveLater(reference(), Space::Class, store);
                break;
            case OperandKind::Code32:
                resolveLater(reference(), Space::Label, store);
                break;
            case OperandKind::Method32:
                resolveLater(reference(), Space::Method, store);
                break;
            case OperandKind::Export32:
                resolveLater(reference(), Space::VirtualExport, store);
                break;
            case OperandKind::None:
                break;
        }
    }

    // --- tokens and names --------------------------------------------------------------------
    const Token& peek() {
        // Every token reader goes through peek, so running out of tokens fails with one message.
        if (mNext >= mTokens.size()) error("missing operand");
        return mTokens[mNext];
    }

    std::string quoted() {
        const Token& t = peek();
        if (!t.quoted) error("expected a quoted string, not '" + t.text + "'");
        ++mNext;
        return t.text;
    }

    std::string nameToken() {
        const Token& t = peek();
        if (t.quoted || !isName(t.text)) error("expected a name, not '" + t.text + "'");
        ++mNext;
        return t.text;
    }

    // Ranges are inclusive. The error carries no line number; run adds it for errors raised while
    // a line is read.
    int64_t checked(int64_t v, int64_t lo, int64_t hi) const {
        if (v < lo || v > hi)
            throw ToolError(std::to_string(v) + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
        return v;
    }

    // Accepts whatever parseNumber reads, then checks the inclusive range lo..hi.
    int64_t number(int64_t lo, int64_t hi) {
        const Token& t = peek();
        int64_t v = 0;
        if (t.quoted || !parseNumber(t.text, v)) error("expected a number, not '" + t.text + "'");
        ++mNext;
        return checked(v, lo, hi);
    }

    // A width is 1, 2 or 4 bytes; 3 passes the range check and is rejected separately.
    uint8_t width() {
        int64_t w = number(1, 4);
        if (w == 3) error("a width must be 1, 2 or 4");
        return uint8_t(w);
    }

    // Consumes one token. A quoted one becomes a quoted name, a number is kept if it fits in 32
    // bits signed or unsigned, and a plain name is kept for lookup. parseNumber is tried before
    // isName, and t still refers into mTokens after mNext moves, so error messages can show it.
    Reference reference() {
        const Token& t = peek();
        Reference r;
        ++mNext;
        if (t.quoted) {
            r.quoted = true;
            r.name = t.text;
        } else if (parseNumber(t.text, r.number)) {
            checked(r.number, -0x80000000ll, 0xFFFFFFFFll);
        } else if (isName(t.text)) {
            r.name = t.text;
        } else {
            error("expected a number or a name, not '" + t.text + "'");
        }
        return r;
    }

    // A name follows only when the next token is plain and not an attribute key: "method M0 params
    // 2" names the method M0, while "method params 2" leaves it unnamed.
    void optionalName(std::map<std::string, int64_t>& names, int64_t index, Space space) {
        if (mNext < mTokens.size() && !mTokens[mNext].quoted && !isAttribute(mTokens[mNext].text))
            define(names, nameToken(), index, space);
    }

    // A duplicate name within one space is an error; emplace leaves the first value in place.
    void define(std::map<std::string, int64_t>& names, const std::string& name, int64_t value, Space space) {
        if (!names.emplace(name, value).second)
            error(std::string(spaceName(space)) + " '" + name + "' is defined twice");
    }

    // Maps a space to its table; the default covers VirtualExport.
    std::map<std::string, int64_t>& names(Space space) {
        switch (space) {
            case Space::Label:
                return mLabels;
            case Space::Class:
                return mClasses;
            case Space::Method:
                return mMethods;
            case Space::String:
                return mStrings;
            default:
                return mVirtualNames;
        }
    }

    // Stores a number at once, a name once every name is known.
    void resolveLater(const Reference& r, Space space, std::function<void(int64_t)> store) {
        // Numbers are stored immediately. Names must be quoted for virtual exports and plain for
        // every other space, and this is checked now so the error carries the current line.
        if (!r.isName()) {
            store(r.number);
            return;
        }
        if (r.quoted != (space == Space::VirtualExport))
            error(space == Space::VirtualExport ? "a virtual export is named by a quoted string"
                                                : "'" + r.name + "' must not be quoted");
        int line = mLine;
        // Captures the store and the name by value. The lookup runs after the whole source is
        // read, and an unknown name reports the line where it was used.
        mResolves.push_back([this, r, space, store, line]() {
            auto& map = names(space);
            auto found = map.find(r.name);
            if (found == map.end())
                throw ToolError("line " + std::to_string(line) + ": unknown " + spaceName(space) + " '" + r.name + "'");
            store(found->second);
        });
    }

    // The image under construction; deferred stores index into it, and run moves it out at the
    // end.
    Image mImage;
    // The 1-based number of the line being read; after run's loop it holds the last line.
    int mLine = 0;
    // The current line's tokens; mNext is the index of the next one to consume.
    std::vector<Token> mTokens;
    size_t mNext = 0;
    Record mRecord = Record::None;
    // One map per Space: labels map to code offsets, and the others map to positions in the
    // image's vectors.
    std::map<std::string, int64_t> mLabels, mClasses, mMethods, mStrings, mVirtualNames;
    // Deferred lookups, run in the order their references appeared.
    std::vector<std::function<void()>> mResolves;
};

}  // namespace

// A fresh Assembler is needed for each call, since run moves its image out.
Image assemble(const std::string& source) {
    return Assembler().run(source);
}

}  // namespace McbImage
