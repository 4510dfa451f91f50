// The disassembler: prints the model in the assembler's format. Code targets
// that fall on an instruction start get labels; everything else is printed
// as the number it is, so that assembling the text gives back the same bytes.
#include <set>
#include <sstream>

#include "Assembler.h"
#include "Instructions.h"
#include "NativeGroups.h"
#include "TextFormat.h"

namespace McbImage {

namespace {

// Assembles size bytes lowest first, then sign-extends by size. For example, bytes 0xFE 0xFF as a
// 2-byte operand give -2, and a 4-byte value above 0x7FFFFFFF comes back negative.
int32_t readOperand(const std::vector<uint8_t>& code, size_t at, int size) {
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | code[at + size_t(i)];
    if (size == 1) return int8_t(v);
    if (size == 2) return int16_t(v);
    return int32_t(v);
}

// Keeps a reference to the image, so the image must outlive run. run decodes the code into pieces,
// collects label targets, and then prints the sections in a fixed order.
class Disassembler {
public:
    explicit Disassembler(const Image& image) : mImage(image) {}

    std::string run() {
        findInstructions();
        findTargets();
        header();
        exports();
        classes();
        methods();
        strings();
        code();
        return mOut.str();
    }

private:
    // One decoded piece of code: an instruction, or a byte that does not start one.
    struct Piece {
        size_t start;
        const InstructionInfo* info;  // nullptr for raw bytes
        size_t length;
    };

    // Walks the code from 0 and takes each defined opcode with its full length. An undefined byte
    // becomes a one-byte raw piece, while a defined opcode too long for the remaining code turns
    // the rest into one raw piece. mStarts gets every piece start plus the code end.
    void findInstructions() {
        const std::vector<uint8_t>& code = mImage.code;
        for (size_t pc = 0; pc < code.size();) {
            const InstructionInfo& info = instructionInfo(code[pc]);
            if (info.isDefined() && pc + info.length <= code.size()) {
                mPieces.push_back({pc, &info, info.length});
                pc += info.length;
            } else {
                // Not an instruction, or one cut off by the end: its bytes as they are.
                size_t length = info.isDefined() ? code.size() - pc : 1;
                mPieces.push_back({pc, nullptr, length});
                pc += length;
            }
            mStarts.insert(mPieces.back().start);
        }
        mStarts.insert(code.size());
    }

    // Only addresses that start a piece, or the code end, get a label; any other address is
    // printed as a number, so reassembly keeps the exact value.
    void target(int64_t address) {
        if (address >= 0 && mStarts.count(size_t(address))) mLabels.insert(size_t(address));
    }

    // Label positions come from export code addresses, Code32 operands and jump destinations.
    void findTargets() {
        for (const DirectExport& e : mImage.directExports) target(e.codeAddress);
        for (const VirtualExport& e : mImage.virtualExports)
            for (const VirtualEntry& entry : e.entries) target(entry.codeAddress);
        for (const Piece& p : mPieces) {
            if (!p.info) continue;
            for (int k = 0; k < p.info->operandCount; ++k) {
                OperandKind kind = p.info->operands[k];
                int32_t v = readOperand(mImage.code, p.start + size_t(operandOffset(*p.info, k)), operandSize(kind));
                if (kind == OperandKind::Code32) target(v);
                if (kind == OperandKind::Jump16 || kind == OperandKind::Jump32) target(jumpTarget(p, v));
            }
        }
    }

    // Matches the assembler, which measures offsets from the instruction's last byte: a 3-byte
    // jump at 10 with offset 8 targets 20.
    static int64_t jumpTarget(const Piece& p, int32_t offset) { return int64_t(p.start + p.length - 1) + offset; }

    std::string address(int64_t a) const {
        if (a >= 0 && mLabels.count(size_t(a))) return "L" + std::to_string(a);
        return std::to_string(a);
    }
    // An index inside the table prints as the prefix plus the index, matching the names given to
    // classes, methods and strings below. Anything else prints as a plain number, which the
    // assembler stores as it is.
    static std::string named(const char* prefix, int32_t v, size_t count) {
        if (v >= 0 && size_t(v) < count) return prefix + std::to_string(v);
        return std::to_string(v);
    }
    std::string className(uint32_t v) const { return named("C", int32_t(v), mImage.classes.size()); }
    std::string methodName(uint32_t v) const { return named("M", int32_t(v), mImage.methods.size()); }

    void header() {
        mOut << "image " << quote(mImage.identifier) << "\nwidths";
        for (uint8_t w : mImage.widths) mOut << ' ' << int(w);
        mOut << "\nglobals " << mImage.globalDataSize << "\n";
    }

    void exports() {
        if (!mImage.directExports.empty()) mOut << "\n";
        for (const DirectExport& e : mImage.directExports)
            mOut << "export " << quote(e.name) << ' ' << address(e.codeAddress) << ' ' << methodName(e.methodNumber)
                 << "\n";
        for (const VirtualExport& e : mImage.virtualExports) {
            mOut << "\nvirtual " << quote(e.name) << "\n";
            for (const VirtualEntry& entry : e.entries)
                mOut << "  entry " << className(entry.classNumber) << ' ' << address(entry.codeAddress) << ' '
                     << methodName(entry.methodNumber) << "\n";
        }
    }

    // Empty lists print nothing, so an attribute left empty in the source stays absent.
    void list(const char* key, const std::vector<uint32_t>& values) {
        if (values.empty()) return;
        mOut << "  " << key;
        for (uint32_t v : values) mOut << ' ' << v;
        mOut << "\n";
    }
    // Flags 0xFF and 0 print as ref and data, the words the assembler turns back into those bytes;
    // other flags print as numbers.
    void list(const char* key, const std::vector<ArrayField>& fields) {
        if (fields.empty()) return;
        mOut << "  " << key;
        for (const ArrayField& a : fields) {
            mOut << ' ' << a.offset << ':';
            if (a.flag == 0xFF)
                mOut << "ref";
            else if (a.flag == 0)
                mOut << "data";
            else
                mOut << int(a.flag);
        }
        mOut << "\n";
    }

    // Each class is named C plus its index. parentflag is printed only when the flag is not 1,
    // since parent alone sets 1.
    void classes() {
        for (size_t i = 0; i < mImage.classes.size(); ++i) {
            const ClassDef& c = mImage.classes[i];
            mOut << "\nclass C" << i << " width " << int(c.width);
            if (c.hasParent) {
                mOut << " parent " << className(c.parent);
                if (c.hasParent != 1) mOut << " parentflag " << c.hasParent;
            }
            mOut << "\n";
            list("refs", c.references);
            list("arrays", c.arrays);
            if (!c.ignored.empty()) {
                mOut << "  ignored";
                for (uint32_t k : c.ignored) mOut << ' ' << className(k);
                mOut << "\n";
            }
        }
    }

    // All three counts are printed for every method, even when zero.
    void methods() {
        for (size_t i = 0; i < mImage.methods.size(); ++i) {
            const MethodDef& m = mImage.methods[i];
            mOut << "\nmethod M" << i << " width " << int(m.width) << " params " << m.parameterWords << " results "
                 << m.resultWords << " locals " << m.localWords << "\n";
            list("refs", m.firstReferences);
            list("arrays", m.firstArrays);
            list("refs2", m.secondReferences);
            list("arrays2", m.secondArrays);
        }
    }

    void strings() {
        if (!mImage.strings.empty()) mOut << "\n";
        for (size_t i = 0; i < mImage.strings.size(); ++i)
            mOut << "string S" << i << ' ' << quote(mImage.strings[i]) << "\n";
    }

    // The operand as the assembler reads it back.
    std::string operand(const Piece& p, int k) const {
        // U8 is reprinted unsigned because readOperand sign-extends. Jumps print the target's
        // label when one exists, and the raw offset otherwise.
        OperandKind kind = p.info->operands[k];
        int32_t v = readOperand(mImage.code, p.start + size_t(operandOffset(*p.info, k)), operandSize(kind));
        switch (kind) {
            case OperandKind::U8:
                return std::to_string(uint8_t(v));
            case OperandKind::Jump16:
            case OperandKind::Jump32: {
                int64_t t = jumpTarget(p, v);
                return t >= 0 && mLabels.count(size_t(t)) ? "L" + std::to_string(t) : std::to_string(v);
            }
            case OperandKind::String32:
                return named("S", v, mImage.strings.size());
            case OperandKind::Class32:
            case OperandKind::CatchClass32:
                return className(uint32_t(v));
            case OperandKind::Code32:
                return address(v);
            case OperandKind::Method32:
                return methodName(uint32_t(v));
            case OperandKind::Export32:
                return virtualExportName(v);
            case OperandKind::NativeGroup8:
                if (const char* name = nativeGroupName(v)) return name;
                return std::to_string(v);
            default:
                return std::to_string(v);
        }
    }

    // The quoted name when it leads back to the same position, else the number.
    std::string virtualExportName(int32_t position) const {
        // The assembler resolves a quoted name to the first export that has it, so a later
        // duplicate prints as its number; out-of-range positions stay numbers too.
        if (position < 0 || size_t(position) >= mImage.virtualExports.size()) return std::to_string(position);
        const std::string& name = mImage.virtualExports[size_t(position)].name;
        for (int32_t i = 0; i < position; ++i)
            if (mImage.virtualExports[size_t(i)].name == name) return std::to_string(position);
        return quote(name);
    }

    // Each label goes before the piece it names. A label at the code end is printed after the last
    // piece, where the assembler binds it to the code size.
    void code() {
        if (mImage.code.empty()) return;
        mOut << "\n";
        for (const Piece& p : mPieces) {
            if (mLabels.count(p.start)) mOut << "L" << p.start << ":\n";
            if (!p.info) {
                mOut << "  bytes";
                for (size_t i = 0; i < p.length; ++i) mOut << ' ' << int(mImage.code[p.start + i]);
                mOut << "\n";
                continue;
            }
            mOut << "  " << p.info->mnemonic;
            for (int k = 0; k < p.info->operandCount; ++k) mOut << ' ' << operand(p, k);
            mOut << "\n";
        }
        if (mLabels.count(mImage.code.size())) mOut << "L" << mImage.code.size() << ":\n";
    }

    // Only borrowed; the image must outlive this object.
    const Image& mImage;
    std::vector<Piece> mPieces;
    // Piece starts plus the code end: the only addresses that may get labels.
    std::set<size_t> mStarts;
    std::set<size_t> mLabels;
    std::ostringstream mOut;
};

}  // namespace

// A fresh Disassembler is used for each call, since its output stream and sets fill up during run.
std::string disassemble(const Image& image) {
    return Disassembler(image).run();
}

}  // namespace McbImage
