#pragma once
// The one parser of the image layout. It reads the sections in file order and
// hands each part to a handler, which the loader uses to fill the machine's
// tables and the disassembler to build its text. Structural faults throw:
// InvalidArgument for a read past the end or a count the remaining bytes cannot hold,
// Runtime "OPEN BYTECODE EXCEPTION" for a wrong magic, width or flag byte.
//
// Handler operations, in the order they are called:
//   bool identifier(const TUint8* bytes, TInt32 length)  false stops parsing
//   void header(const TUint8* widths)                    the nine valid widths
//   void directExports(TInt32 count)
//   void directExport(const TUint8* name, TInt32 nameLength, TUint32 codeAddress, TUint32 methodNumber)
//   void virtualExports(TInt32 count)
//   void virtualExport(const TUint8* name, TInt32 nameLength, TInt32 entryCount)
//   void virtualExportEntry(TUint32 classNumber, TUint32 codeAddress, TUint32 methodNumber)
//   void globalDataSize(TUint32 size)
//   void classes(TInt32 count)
//   void classRecord(ImageFormat::ClassRecord& record)    the record may be moved from
//   void methods(TInt32 count)
//   void methodRecord(ImageFormat::MethodRecord& record)
//   void strings(TInt32 count)
//   void string(const TUint8* bytes, TInt32 length)
//   void code(const TUint8* bytes, TInt32 length)
// Every count has been checked against the remaining bytes before it is handed on.
#include "ErrorHandling.h"
#include "ImageFormat.h"
#include "ImageReader.h"

namespace ImageFormat {

namespace ParserDetail {

inline TUint8 readWidth(ImageReader& in) {
    TUint8 width = in.readByte();
    if (!isValidWidth(width)) throwInvalidImage();
    return width;
}

inline void readOffsets(ImageReader& in, TInt32 width, Vec<TInt32>& out) {
    TInt32 count = in.readCount(width);
    out.clear();
    if (out.capacity() < count) out.reserve(count);
    for (TInt32 i = 0; i < count; ++i) out.append(TInt32(in.readValue(width)));
}

inline void readArrays(ImageReader& in, TInt32 width, ArrayList& out) {
    TInt32 count = in.readCount(1 + width);
    out.offsets.clear();
    out.flags.clear();
    if (out.offsets.capacity() < count) out.offsets.reserve(count);
    if (out.flags.capacity() < count) out.flags.reserve(count);
    for (TInt32 i = 0; i < count; ++i) {
        TUint8 flag = in.readByte();
        if (flag != kArrayOfData && flag != kArrayOfReferences) throwInvalidImage();
        out.flags.append(char(flag));
        out.offsets.append(TInt32(in.readValue(width)));
    }
}

}  // namespace ParserDetail

template <typename Handler>
void parseImage(ImageReader& in, Handler& handler) {
    using namespace ParserDetail;

    TInt32 identifierLength = TInt8(in.readByte());
    if (identifierLength < 0) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
    if (identifierLength > in.size()) throwInvalidImage();
    const TUint8* identifier = in.readBytes(identifierLength);
    if (!handler.identifier(identifier, identifierLength)) return;

    const TUint8* magic = in.readBytes(4);
    for (TInt32 i = 0; i < 4; ++i)
        if (magic[i] != kMagic[i]) throwInvalidImage();
    TUint8 w[kWidthCount];
    for (TInt32 i = 0; i < kWidthCount; ++i) w[i] = readWidth(in);
    handler.header(w);

    const TInt32 entryBytes = w[ClassNumberWidth] + w[CodeAddressWidth] + w[MethodNumberWidth];

    TInt32 count = in.readCount(4 + w[CodeAddressWidth] + w[MethodNumberWidth]);
    handler.directExports(count);
    for (TInt32 i = 0; i < count; ++i) {
        TInt32 nameLength = 0;
        const TUint8* name = in.readString(nameLength);
        TUint32 codeAddress = in.readValue(w[CodeAddressWidth]);
        TUint32 methodNumber = in.readValue(w[MethodNumberWidth]);
        handler.directExport(name, nameLength, codeAddress, methodNumber);
    }

    count = in.readCount(4 + w[EntryCountWidth]);
    handler.virtualExports(count);
    for (TInt32 i = 0; i < count; ++i) {
        TInt32 nameLength = 0;
        const TUint8* name = in.readString(nameLength);
        TInt32 entries = in.checkCount(in.readValue(w[EntryCountWidth]), entryBytes);
        handler.virtualExport(name, nameLength, entries);
        for (TInt32 e = 0; e < entries; ++e) {
            TUint32 classNumber = in.readValue(w[ClassNumberWidth]);
            TUint32 codeAddress = in.readValue(w[CodeAddressWidth]);
            TUint32 methodNumber = in.readValue(w[MethodNumberWidth]);
            handler.virtualExportEntry(classNumber, codeAddress, methodNumber);
        }
    }

    handler.globalDataSize(in.readValue(4));

    // Smallest records: a width byte, two empty lists, the flag, an empty ignored list.
    count = in.readCount(1 + 4 + 4 + w[HasParentWidth] + w[IgnoredLengthWidth]);
    handler.classes(count);
    ClassRecord classRecord;
    for (TInt32 i = 0; i < count; ++i) {
        classRecord.width = readWidth(in);
        readOffsets(in, classRecord.width, classRecord.referenceOffsets);
        readArrays(in, classRecord.width, classRecord.arrays);
        classRecord.hasParent = in.readValue(w[HasParentWidth]);
        classRecord.parent = classRecord.hasParent ? in.readValue(w[ClassNumberWidth]) : 0;
        TInt32 ignored = in.checkCount(in.readValue(w[IgnoredLengthWidth]), w[ClassNumberWidth]);
        classRecord.ignored.clear();
        for (TInt32 k = 0; k < ignored; ++k) classRecord.ignored.append(in.readValue(w[ClassNumberWidth]));
        handler.classRecord(classRecord);
    }

    count = in.readCount(1 + w[ParameterWordsWidth] + 4 + 4 + w[ResultWordsWidth] + w[LocalWordsWidth] + 4 + 4);
    handler.methods(count);
    MethodRecord method;
    for (TInt32 i = 0; i < count; ++i) {
        method.width = readWidth(in);
        method.parameterWords = in.readValue(w[ParameterWordsWidth]);
        readOffsets(in, method.width, method.firstReferences);
        readArrays(in, method.width, method.firstArrays);
        method.resultWords = in.readValue(w[ResultWordsWidth]);
        method.localWords = in.readValue(w[LocalWordsWidth]);
        readOffsets(in, method.width, method.secondReferences);
        readArrays(in, method.width, method.secondArrays);
        handler.methodRecord(method);
    }

    count = in.readCount(4);
    handler.strings(count);
    for (TInt32 i = 0; i < count; ++i) {
        TInt32 length = 0;
        const TUint8* bytes = in.readString(length);
        handler.string(bytes, length);
    }

    TInt32 codeLength = in.remaining();
    handler.code(in.readBytes(codeLength), codeLength);
}

}  // namespace ImageFormat
