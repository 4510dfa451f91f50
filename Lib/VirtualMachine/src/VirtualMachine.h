#pragma once
// VirtualMachine: the tables of the loaded bytecode images and, in further
// source files, the interpreter that runs them. Several images can be loaded
// into one machine; each gets index bases so that its numbers do not collide
// with those of earlier images.
#include <string>
#include <unordered_map>

#include "CAppsString.h"
#include "OString.h"
#include "Types.h"
#include "Vec.h"

class HeapAllocator;

class VirtualMachine {
public:
    // One loaded image.
    struct BytecodeStruct {
        CAppsString name;
        Vec<char> identifier;
        TInt32 codeBase = 0;    // code size before this image
        TInt32 imageSize = 0;   // total bytes of the image
        TInt32 codeLength = 0;  // bytes of code this image added
    };

    // A method callable by name: one entry for a direct export, one entry per
    // receiver class for a virtual one.
    struct ExportedMethod {
        struct MethodEntry {
            TInt32 classNumber = -1;  // -1 in direct exports
            TInt32 codeAddress = 0;   // absolute in the code array
            TInt32 methodNumber = 0;  // absolute
        };
        TInt32 image = 0;  // owning image; 0 for virtual exports
        Vec<MethodEntry> entries;
        CAppsString name;
        TUint8 isVirtual = 0;
        TInt32 handleIndex = -1;  // -1 until a method handle is made for it
    };

    // Frame layout of a method and where its frame holds references and arrays.
    struct MethodGCInfo {
        TInt32 parameterWords = 0;
        Vec<int> firstReferences;
        Vec<int> firstArrayOffsets;
        Vec<char> firstArrayFlags;
        TInt32 resultWords = 0;
        TInt32 localWords = 0;
        Vec<int> secondReferences;
        Vec<int> secondArrayOffsets;
        Vec<char> secondArrayFlags;
    };

    // Class numbers at or above this limit make an image invalid; it bounds the
    // class tables that a corrupt image can make the machine grow.
    static constexpr TInt32 kClassNumberLimit = 1 << 16;

    // `heap` (not owned) provides the images' global data blocks.
    explicit VirtualMachine(HeapAllocator* heap);
    virtual ~VirtualMachine();
    VirtualMachine(const VirtualMachine&) = delete;
    VirtualMachine& operator=(const VirtualMachine&) = delete;

    // Loads an image and returns its index; an image already loaded under the
    // same name (same identifier and size) returns its first index. A malformed
    // image throws: code 6 for a read past the end, code 11 with
    // "OPEN BYTECODE EXCEPTION" for a wrong magic, width, flag or instruction.
    // A failed load leaves every table as it was before.
    TInt32 load(const CAppsString& name, const Vec<signed char>& bytes);
    TInt32 load(const CAppsString& name, const TUint8* bytes, TInt32 size);

    // Reads an unsigned value of `width` bytes at `position` and advances it.
    static TUint32 readValue(const Vec<signed char>& bytes, TInt32& position, TInt32 width);
    // Reads a length-prefixed UTF-8 string at `position` and advances it.
    static CAppsString readString(const Vec<signed char>& bytes, TInt32& position);
    static OString readOString(const Vec<signed char>& bytes, TInt32& position);

    const Vec<BytecodeStruct>& images() const { return mImages; }
    const Vec<ExportedMethod>& exports() const { return mExports; }
    const Vec<Vec<int>>& classReferenceOffsets() const { return mClassReferenceOffsets; }
    const Vec<Vec<int>>& classArrayOffsets() const { return mClassArrayOffsets; }
    const Vec<Vec<char>>& classArrayFlags() const { return mClassArrayFlags; }
    const Vec<int>& classParents() const { return mClassParents; }
    const Vec<int>& classExceptionParents() const { return mClassExceptionParents; }
    const Vec<MethodGCInfo>& methods() const { return mMethods; }
    const Vec<OString>& strings() const { return mStrings; }
    const Vec<int>& globalBlocks() const { return mGlobalBlocks; }
    const Vec<char>& code() const { return mCode; }
    TInt32 highestClassNumber() const { return mHighestClassNumber; }

private:
    class ImageLoad;  // one run of the loader (VirtualMachineLoader.cpp)

    HeapAllocator* mHeap;

    Vec<BytecodeStruct> mImages;
    Vec<ExportedMethod> mExports;
    // Class tables, indexed by absolute class number.
    Vec<Vec<int>> mClassReferenceOffsets;
    Vec<Vec<int>> mClassArrayOffsets;
    Vec<Vec<char>> mClassArrayFlags;
    Vec<int> mClassParents;           // for casts: -1 for none and for undefined classes
    Vec<int> mClassExceptionParents;  // for exception matching: -2 for undefined classes
    Vec<MethodGCInfo> mMethods;
    Vec<OString> mStrings;
    Vec<int> mGlobalBlocks;  // one heap reference per image, 0 without global data
    Vec<char> mCode;         // the code of every image, back to back
    TInt32 mHighestClassNumber = 0;

    // The first export of each name, so that virtual exports find theirs at once.
    std::unordered_map<std::u16string, TInt32> mExportByName;
};
