// Serialises the model in file order; the inverse of readImage.
#include <string>

#include "ImageFormat.h"
#include "ImageModel.h"

namespace McbImage {

namespace {

// Appends the image's fields to mOut in the order readImage consumes them: identifier, magic,
// widths, exports, global data size, classes, methods, strings, then code. Every multi-byte value
// goes out lowest byte first.
class Writer {
public:
    explicit Writer(const Image& image) : mImage(image) {}

    std::vector<uint8_t> write() {
        // Widths are written as given, so that tests can build images that the
        // loader must refuse; only values that no width can hold are refused.
        const Image& im = mImage;
        // The identifier length is written as a single byte, and only lengths up to 127 are
        // accepted.
        if (im.identifier.size() > 127) throw ToolError("the identifier is longer than 127 bytes");
        byte(uint8_t(im.identifier.size()));
        bytes(im.identifier);
        for (uint8_t m : ImageFormat::kMagic) byte(m);
        for (uint8_t w : im.widths) byte(w);

        // Counts are always four bytes wide. Fields inside the records use the header widths,
        // looked up by their ImageFormat index.
        count(im.directExports.size());
        for (const DirectExport& e : im.directExports) {
            string(e.name);
            value(e.codeAddress, ImageFormat::CodeAddressWidth, "code address");
            value(e.methodNumber, ImageFormat::MethodNumberWidth, "method number");
        }
        count(im.virtualExports.size());
        for (const VirtualExport& e : im.virtualExports) {
            string(e.name);
            value(uint32_t(e.entries.size()), ImageFormat::EntryCountWidth, "entry count");
            for (const VirtualEntry& entry : e.entries) {
                value(entry.classNumber, ImageFormat::ClassNumberWidth, "class number");
                value(entry.codeAddress, ImageFormat::CodeAddressWidth, "code address");
                value(entry.methodNumber, ImageFormat::MethodNumberWidth, "method number");
            }
        }
        // The global data size has a fixed width of four bytes, whatever the header says.
        sized(im.globalDataSize, 4, "global data size");

        count(im.classes.size());
        for (const ClassDef& c : im.classes) {
            // Class and method records carry their own width byte, and their offsets and array
            // offsets use that width instead of a header width.
            recordWidth(c.width);
            offsets(c.references, c.width);
            arrays(c.arrays, c.width);
            value(c.hasParent, ImageFormat::HasParentWidth, "has-parent flag");
            // parent is written only when hasParent is non-zero; otherwise no parent bytes appear.
            if (c.hasParent) value(c.parent, ImageFormat::ClassNumberWidth, "parent class");
            value(uint32_t(c.ignored.size()), ImageFormat::IgnoredLengthWidth, "ignored list length");
            for (uint32_t k : c.ignored) value(k, ImageFormat::ClassNumberWidth, "ignored class");
        }
        count(im.methods.size());
        for (const MethodDef& m : im.methods) {
            recordWidth(m.width);
            value(m.parameterWords, ImageFormat::ParameterWordsWidth, "parameter words");
            offsets(m.firstReferences, m.width);
            arrays(m.firstArrays, m.width);
            value(m.resultWords, ImageFormat::ResultWordsWidth, "result words");
            value(m.localWords, ImageFormat::LocalWordsWidth, "local words");
            offsets(m.secondReferences, m.width);
            arrays(m.secondArrays, m.width);
        }
        count(im.strings.size());
        for (const std::string& s : im.strings) string(s);
        // The code has no length prefix and runs to the end of the image.
        mOut.insert(mOut.end(), im.code.begin(), im.code.end());
        // The buffer is moved out, so each Writer serves a single write. writeImage builds a fresh
        // Writer for every call.
        return std::move(mOut);
    }

private:
    void byte(uint8_t b) { mOut.push_back(b); }
    void bytes(const std::string& s) { mOut.insert(mOut.end(), s.begin(), s.end()); }
    // Writes the low width bytes of v, lowest first. For example, v = 0x1234 at width 2 gives 34
    // 12, while v = 0x10000 at width 2 fails because 0x10000 >> 16 is 1. Width 4 skips the check,
    // which avoids a shift by 32. Width 0 writes nothing and accepts only zero.
    void sized(uint32_t v, int width, const char* what) {
        if (width > 4) throw ToolError(std::string(what) + ": cannot write a value of width " + std::to_string(width));
        if (width < 4 && v >> (8 * width) != 0)
            throw ToolError(std::string(what) + " " + std::to_string(v) + " does not fit " + std::to_string(width) +
                            " byte(s)");
        for (int i = 0; i < width; ++i) byte(uint8_t(v >> (8 * i)));
    }
    void value(uint32_t v, int widthIndex, const char* what) { sized(v, mImage.widths[widthIndex], what); }
    void count(size_t n) {
        // Counts stay below 0x80000000, so they read back as a positive signed 32-bit value.
        if (n >= 0x80000000u) throw ToolError("too many records");
        sized(uint32_t(n), 4, "count");
    }
    void string(const std::string& s) {
        count(s.size());
        bytes(s);
    }
    // A record width is one raw byte and is not checked against anything.
    void recordWidth(uint8_t w) { byte(w); }
    void offsets(const std::vector<uint32_t>& list, int width) {
        count(list.size());
        for (uint32_t v : list) sized(v, width, "offset");
    }
    void arrays(const std::vector<ArrayField>& list, int width) {
        count(list.size());
        for (const ArrayField& a : list) {
            byte(a.flag);
            sized(a.offset, width, "array offset");
        }
    }

    const Image& mImage;
    std::vector<uint8_t> mOut;
};

}  // namespace

std::vector<uint8_t> writeImage(const Image& image) {
    return Writer(image).write();
}

}  // namespace McbImage
