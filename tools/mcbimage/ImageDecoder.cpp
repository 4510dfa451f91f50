// Builds the model from an image's bytes through the loader's own parser.
#include "ErrorHandling.h"
#include "ImageModel.h"
#include "ImageParser.h"
#include "OString.h"

namespace McbImage {

namespace {

// Copies each value into an unsigned 32-bit list, so a negative TInt32 becomes its
// two's-complement value modulo 2^32.
std::vector<uint32_t> toList(const Vec<TInt32>& values) {
    return std::vector<uint32_t>(values.begin(), values.end());
}

// Pairs flags[i] with offsets[i] into one ArrayField. The loop runs over offsets, so flags must
// hold at least as many entries. Each flag keeps only its low eight bits.
std::vector<ArrayField> toArrays(const ImageFormat::ArrayList& list) {
    std::vector<ArrayField> out;
    for (TInt32 i = 0; i < list.offsets.size(); ++i) out.push_back({uint8_t(list.flags[i]), uint32_t(list.offsets[i])});
    return out;
}

// Copies exactly length bytes, embedded zero bytes included, and does not check their encoding.
std::string text(const TUint8* bytes, TInt32 length) {
    return std::string(reinterpret_cast<const char*>(bytes), size_t(length));
}

// Receives the parser's callbacks in file order and appends each record to image. The count
// callbacks do nothing because every vector grows by push_back.
class Decoder {
public:
    Image image;

    bool identifier(const TUint8* bytes, TInt32 length) {
        image.identifier = text(bytes, length);
        return true;
    }
    // Copies the nine header widths, in order, into image.widths.
    void header(const TUint8* widths) {
        for (int i = 0; i < 9; ++i) image.widths[i] = widths[i];
    }
    void directExports(TInt32) {}
    void directExport(const TUint8* name, TInt32 nameLength, TUint32 codeAddress, TUint32 methodNumber) {
        image.directExports.push_back({text(name, nameLength), codeAddress, methodNumber});
    }
    void virtualExports(TInt32) {}
    void virtualExport(const TUint8* name, TInt32 nameLength, TInt32) {
        image.virtualExports.push_back({text(name, nameLength), {}});
    }
    // Adds to the export announced last by virtualExport, so that call must come before its
    // entries.
    void virtualExportEntry(TUint32 classNumber, TUint32 codeAddress, TUint32 methodNumber) {
        image.virtualExports.back().entries.push_back({classNumber, codeAddress, methodNumber});
    }
    void globalDataSize(TUint32 size) { image.globalDataSize = size; }
    void classes(TInt32) {}
    void classRecord(ImageFormat::ClassRecord& r) {
        ClassDef c;
        c.width = r.width;
        c.references = toList(r.referenceOffsets);
        c.arrays = toArrays(r.arrays);
        c.hasParent = r.hasParent;
        c.parent = r.parent;
        c.ignored.assign(r.ignored.begin(), r.ignored.end());
        image.classes.push_back(std::move(c));
    }
    void methods(TInt32) {}
    void methodRecord(ImageFormat::MethodRecord& r) {
        MethodDef m;
        m.width = r.width;
        m.parameterWords = r.parameterWords;
        m.firstReferences = toList(r.firstReferences);
        m.firstArrays = toArrays(r.firstArrays);
        m.resultWords = r.resultWords;
        m.localWords = r.localWords;
        m.secondReferences = toList(r.secondReferences);
        m.secondArrays = toArrays(r.secondArrays);
        image.methods.push_back(std::move(m));
    }
    void strings(TInt32) {}
    void string(const TUint8* bytes, TInt32 length) { image.strings.push_back(text(bytes, length)); }
    void code(const TUint8* bytes, TInt32 length) { image.code.assign(bytes, bytes + length); }
};

}  // namespace

Image readImage(const uint8_t* bytes, size_t size) {
    // The reader takes a TInt32 length, so sizes above 0x7FFFFFFF are refused before the cast
    // could wrap.
    if (size > 0x7FFFFFFF) throw ToolError("the image is larger than 2 GiB");
    Decoder decoder;
    ImageReader reader(bytes, TInt32(size));
    try {
        ImageFormat::parseImage(reader, decoder);
    } catch (const ErrorHandlingException&) {
        // Fetches the text of the loader's last error and reports it together with the byte
        // position where the reader stopped.
        OString message;
        ErrorHandling::errorMessage(message);
        throw ToolError("not a valid image (byte " + std::to_string(reader.position()) +
                        "): " + message.toUtf8String());
    }
    // The image is moved out of the local decoder rather than copied.
    return std::move(decoder.image);
}

}  // namespace McbImage
