// The image loader: parses an image, appends its exports, classes, methods,
// strings and code to the machine's tables and relocates the new code.
#include <algorithm>
#include <cstring>
#include <vector>

#include "ErrorHandling.h"
#include "HeapAllocator.h"
#include "ImageParser.h"
#include "Instructions.h"
#include "Utf8.h"
#include "VirtualMachine.h"

namespace {

// The heap type used when each image's global data block is allocated.
constexpr TInt32 kClassObjectHeapType = 1;

// Reads a little-endian 32-bit value. For example, the bytes 01 02 00 00 give 513.
TInt32 readWord(const char* p) {
    const TUint8* b = reinterpret_cast<const TUint8*>(p);
    return TInt32(TUint32(b[0]) | (TUint32(b[1]) << 8) | (TUint32(b[2]) << 16) | (TUint32(b[3]) << 24));
}

// The inverse of readWord: it stores the low byte first.
void writeWord(char* p, TInt32 value) {
    TUint32 v = TUint32(value);
    for (TInt32 i = 0; i < 4; ++i) p[i] = char(TUint8(v >> (8 * i)));
}

// Adds a base to a relative number with wrap-around, as the image's 32-bit arithmetic does.
TInt32 rebase(TUint32 relative, TInt32 base) {
    // Example: relative 0xFFFFFFFF with base 10 gives 9.
    return TInt32(relative + TUint32(base));
}

// Turns the UTF-8 bytes of a name into the 16-bit units used for matching.
CAppsString decodeName(const TUint8* bytes, TInt32 length) {
    CAppsString name;
    Utf8::decode(bytes, length, name, Utf8::Mode::Lenient);
    return name;
}

template <typename T>
void reserveFor(Vec<T>& table, TInt32 more) {
    // Capacity only grows when the free space is smaller than `more`, so repeated calls for the
    // same count do not reallocate.
    if (table.capacity() - table.size() < more) table.reserve(table.size() + more);
}

}  // namespace

// One load: the handler that the image parser feeds, with the image's bases.
class VirtualMachine::ImageLoad {
public:
    // mName refers to the caller's string, so a load must not outlive the name it was given.
    ImageLoad(VirtualMachine& vm, const CAppsString& name, TInt32 imageSize)
        : mVm(vm), mName(name), mImageSize(imageSize) {}

    TInt32 imageIndex() const { return mImageIndex; }
    bool alreadyLoaded() const { return mAlreadyLoaded; }

    // An image equal to an earlier one in size, identifier bytes and name is not loaded again: its
    // earlier index is kept and false is returned. Otherwise the bases are fixed here from the
    // current table sizes, and every later callback adds its image-relative numbers to them. This
    // callback therefore has to come first.
    bool identifier(const TUint8* bytes, TInt32 length) {
        for (TInt32 i = 0; i < mVm.mImages.size(); ++i) {
            const BytecodeStruct& image = mVm.mImages[i];
            if (image.imageSize == mImageSize && image.identifier.size() == length &&
                std::memcmp(image.identifier.data(), bytes, size_t(length)) == 0 && image.name == mName) {
                mImageIndex = i;
                mAlreadyLoaded = true;
                return false;
            }
        }
        // A later image's classes start past every class number in use, both
        // those mentioned so far and those that have a record.
        mClassBase = mVm.mHighestClassNumber == 0 ? 0 : mVm.mHighestClassNumber + 1;
        mClassBase = std::max(mClassBase, mVm.mClassParents.size());
        // The highest number is raised to the base, so the next image starts beyond it even if
        // this image mentions no class.
        mVm.mHighestClassNumber = mClassBase;
        mCodeBase = mVm.mCode.size();
        mMethodBase = mVm.mMethods.size();
        mStringBase = mVm.mStrings.size();

        BytecodeStruct image;
        image.name = mName;
        image.identifier.reserve(length);
        // The identifier bytes are kept for the equality check in later loads.
        for (TInt32 i = 0; i < length; ++i) image.identifier.append(char(bytes[i]));
        image.codeBase = mCodeBase;
        image.imageSize = mImageSize;
        mVm.mImages.append(std::move(image));
        mImageIndex = mVm.mImages.size() - 1;
        return true;
    }

    void header(const TUint8*) {}

    void directExports(TInt32 count) { reserveExports(count); }

    // A direct export belongs to this image and has exactly one entry, with class -1, which
    // findImplementation looks up for non-virtual calls.
    void directExport(const TUint8* name, TInt32 nameLength, TUint32 codeAddress, TUint32 methodNumber) {
        ExportedMethod& e = appendExport(decodeName(name, nameLength), mImageIndex, 0);
        e.entries.append({-1, rebase(codeAddress, mCodeBase), rebase(methodNumber, mMethodBase)});
    }

    void virtualExports(TInt32 count) {
        reserveExports(count);
        mVirtualPositions.reserve(count);
    }

    // Virtual exports that share a name across images share one export, whose entries accumulate.
    // mVirtualPositions maps this image's ordinal for the export to its index in the machine's
    // table, which Export32 operands use.
    void virtualExport(const TUint8* name, TInt32 nameLength, TInt32 entryCount) {
        CAppsString decoded = decodeName(name, nameLength);
        auto found = mVm.mExportByName.find(key(decoded));
        TInt32 index = found != mVm.mExportByName.end() ? found->second : -1;
        if (index < 0) {
            appendExport(std::move(decoded), 0, 1);
            index = mVm.mExports.size() - 1;
        }
        mVirtualPositions.append(index);
        mCurrentExport = index;
        reserveFor(mVm.mExports[index].entries, entryCount);
    }

    // The entry's class number is made absolute, checked against the limit and counted as in use.
    void virtualExportEntry(TUint32 classNumber, TUint32 codeAddress, TUint32 methodNumber) {
        TInt32 absoluteClass = mentionClass(rebase(classNumber, mClassBase), true);
        mVm.mExports[mCurrentExport].entries.append(
            {absoluteClass, rebase(codeAddress, mCodeBase), rebase(methodNumber, mMethodBase)});
    }

    void globalDataSize(TUint32 size) {
        // The block is allocated once the whole image has loaded, so that a
        // failed load leaves nothing behind in the heap.
        mGlobalDataSize = TInt32(size);
        // One slot per image holds 0 until finish allocates the block.
        mVm.mGlobalBlocks.append(0);
    }

    void classes(TInt32 count) {
        // Counts that would pass kClassNumberLimit are refused. Then a table entry is made for
        // each of the image's classes.
        if (count > kClassNumberLimit - mClassBase) ImageFormat::throwInvalidImage();
        growClassTables(mClassBase + count);
    }

    void classRecord(ImageFormat::ClassRecord& record) {
        // Records fill consecutive class numbers from the base, in arrival order.
        TInt32 index = mClassBase + mClassCount++;
        mVm.mClassReferenceOffsets[index] = std::move(record.referenceOffsets);
        mVm.mClassArrayFlags[index] = std::move(record.arrays.flags);
        mVm.mClassArrayOffsets[index] = std::move(record.arrays.offsets);
        TInt32 parent = record.hasParent ? mentionClass(rebase(record.parent, mClassBase), false) : -1;
        mVm.mClassParents[index] = parent;
        // The exception parent starts equal to the parent. Classes that have no record keep -2
        // from growClassTables.
        mVm.mClassExceptionParents[index] = parent;
    }

    void methods(TInt32 count) { reserveFor(mVm.mMethods, count); }

    // The record's vectors are moved, not copied, into the method's collector information.
    void methodRecord(ImageFormat::MethodRecord& record) {
        MethodGCInfo info;
        info.parameterWords = TInt32(record.parameterWords);
        info.firstReferences = std::move(record.firstReferences);
        info.firstArrayOffsets = std::move(record.firstArrays.offsets);
        info.firstArrayFlags = std::move(record.firstArrays.flags);
        info.resultWords = TInt32(record.resultWords);
        info.localWords = TInt32(record.localWords);
        info.secondReferences = std::move(record.secondReferences);
        info.secondArrayOffsets = std::move(record.secondArrays.offsets);
        info.secondArrayFlags = std::move(record.secondArrays.flags);
        mVm.mMethods.append(std::move(info));
    }

    void strings(TInt32 count) { reserveFor(mVm.mStrings, count); }

    void string(const TUint8* bytes, TInt32 length) {
        // mUnits is reused for every string to avoid one allocation per string.
        mUnits.clear();
        Utf8::decode(bytes, length, mUnits, Utf8::Mode::Lenient);
        mVm.mStrings.append(OString(mUnits.data(), mUnits.size()));
    }

    void code(const TUint8* bytes, TInt32 length) {
        // The new code is placed right after the existing code, at mCodeBase. It is relocated at
        // once, so the virtual exports its Export32 operands refer to must already have been read.
        mVm.mCode.resize(mCodeBase + length);
        if (length > 0) std::memcpy(mVm.mCode.data() + mCodeBase, bytes, size_t(length));
        mVm.mImages[mImageIndex].codeLength = length;
        relocate();
    }

    // Steps that follow a successful parse: undefined classes that the image
    // mentions get table entries, and the global block is allocated.
    void finish() {
        // Cycles are refused first. After that the tables are grown to cover classes mentioned
        // without a record, with parent -1.
        refuseParentCycles();
        growClassTables(mHighestMentioned + 1);
        if (mGlobalDataSize > 0) {
            // The size is in bytes and is converted to words, for example 16 bytes gives 4 words.
            // The block is added as a root so collections keep it.
            TInt32 block = mVm.mGlobalBlockHeap->allocateWords(mGlobalDataSize >> 2, kClassObjectHeapType);
            mVm.mGlobalBlockHeap->addRoot(block);
            mVm.mGlobalBlocks[mImageIndex] = block;
        }
    }

private:
    // A class whose parent chain leads back to itself would make casts and
    // exception matching walk forever. Earlier images are free of cycles, so
    // only chains through this image's classes need a look.
    void refuseParentCycles() {
        // A three-state walk. From each new class, parents are followed and marked OnPath until
        // the walk leaves the new range or reaches a class already seen. Ending on an OnPath class
        // means the walk came back on itself. The path is then marked Done, so later walks stop
        // there. Example: classes 8 and 9, each the other's parent, mark 8 and 9 and come back to
        // 8.
        const Vec<int>& parents = mVm.mClassParents;
        const TInt32 first = mClassBase, end = mClassBase + mClassCount;
        auto isNew = [first, end](TInt32 k) { return k >= first && k < end; };
        enum : TUint8 { Unseen, OnPath, Done };
        std::vector<TUint8> state(size_t(mClassCount), Unseen);
        for (TInt32 c = first; c < end; ++c) {
            TInt32 k = c;
            for (; isNew(k) && state[size_t(k - first)] == Unseen; k = parents[k]) state[size_t(k - first)] = OnPath;
            if (isNew(k) && state[size_t(k - first)] == OnPath) ImageFormat::throwInvalidImage();
            for (k = c; isNew(k) && state[size_t(k - first)] == OnPath; k = parents[k]) state[size_t(k - first)] = Done;
        }
    }

    // Room is reserved for `count` more exports in both the table and the name map.
    void reserveExports(TInt32 count) {
        reserveFor(mVm.mExports, count);
        mVm.mExportByName.reserve(size_t(mVm.mExports.size()) + size_t(count));
    }

    // Builds the lookup key from the name's 16-bit units.
    static std::u16string key(const CAppsString& name) {
        return std::u16string(reinterpret_cast<const char16_t*>(name.data()), size_t(name.size()));
    }

    ExportedMethod& appendExport(CAppsString name, TInt32 image, TUint8 isVirtual) {
        ExportedMethod e;
        e.image = image;
        e.isVirtual = isVirtual;
        e.name = std::move(name);
        // The current table size is the index the appended export gets.
        mVm.mExportByName.emplace(key(e.name), mVm.mExports.size());
        mVm.mExports.append(std::move(e));
        return mVm.mExports.last();
    }

    // Checks an absolute class number that the image mentions and keeps the
    // largest one; `raisesHighest` for those that count as the highest in use.
    TInt32 mentionClass(TInt32 absolute, bool raisesHighest) {
        // Every class number the image mentions must lie in 0..kClassNumberLimit-1.
        // mHighestMentioned later sizes the class tables in finish.
        if (absolute < 0 || absolute >= kClassNumberLimit) ImageFormat::throwInvalidImage();
        mHighestMentioned = std::max(mHighestMentioned, absolute);
        if (raisesHighest) mVm.mHighestClassNumber = std::max(mVm.mHighestClassNumber, absolute);
        return absolute;
    }

    void growClassTables(TInt32 size) {
        VirtualMachine& vm = mVm;
        // Only mClassParents is checked, because all the class tables are grown together to the
        // same length. The tables never shrink here.
        if (vm.mClassParents.size() >= size) return;
        reserveFor(vm.mClassReferenceOffsets, size - vm.mClassReferenceOffsets.size());
        reserveFor(vm.mClassArrayOffsets, size - vm.mClassArrayOffsets.size());
        reserveFor(vm.mClassArrayFlags, size - vm.mClassArrayFlags.size());
        while (vm.mClassParents.size() < size) {
            vm.mClassReferenceOffsets.append(Vec<int>());
            vm.mClassArrayOffsets.append(Vec<int>());
            vm.mClassArrayFlags.append(Vec<char>());
            vm.mClassParents.append(-1);
            vm.mClassExceptionParents.append(-2);
        }
    }

    // Walks the new code instruction by instruction and rewrites the operands
    // that refer to the image's own numbering. An instruction that is not in the
    // table, that runs past the end or that the interpreter could not execute
    // makes the image invalid.
    void relocate() {
        // Only the code from mCodeBase to the end is walked, so code from earlier images is not
        // relocated twice. Operands follow the opcode byte in the table's order.
        char* code = mVm.mCode.data();
        const TInt32 end = mVm.mCode.size();
        TInt32 pc = mCodeBase;
        while (pc < end) {
            const InstructionInfo& info = instructionInfo(TUint8(code[pc]));
            if (!info.isDefined() || info.length > end - pc) ImageFormat::throwInvalidImage();
            char* operand = code + pc + 1;
            for (TInt32 k = 0; k < info.operandCount; ++k) {
                relocateOperand(info.operands[k], operand);
                operand += operandSize(info.operands[k]);
            }
            pc += info.length;
        }
    }

    void relocateOperand(OperandKind kind, char* p) {
        // Negative catch classes and method numbers are left as they are. Export32 turns this
        // image's export ordinal into the machine's index, and an ordinal out of range is an
        // error. ArraySize8 is only checked, never changed.
        switch (kind) {
            case OperandKind::Image8:
                *p = char(TUint8(mImageIndex));
                break;
            case OperandKind::String32:
                writeWord(p, rebase(TUint32(readWord(p)), mStringBase));
                break;
            case OperandKind::Class32:
                writeWord(p, mentionClass(rebase(TUint32(readWord(p)), mClassBase), true));
                break;
            case OperandKind::CatchClass32:
                if (readWord(p) >= 0) writeWord(p, mentionClass(rebase(TUint32(readWord(p)), mClassBase), false));
                break;
            case OperandKind::Code32:
                writeWord(p, rebase(TUint32(readWord(p)), mCodeBase));
                break;
            case OperandKind::Method32:
                if (readWord(p) >= 0) writeWord(p, rebase(TUint32(readWord(p)), mMethodBase));
                break;
            case OperandKind::Export32: {
                TInt32 position = readWord(p);
                if (position < 0 || position >= mVirtualPositions.size())
                    ErrorHandling::throwError(ErrorHandling::InvalidArgument);
                writeWord(p, mVirtualPositions[position]);
                break;
            }
            case OperandKind::ArraySize8:
                if (!isArrayElementSize(TInt8(*p))) ImageFormat::throwInvalidImage();
                break;
            default:
                break;
        }
    }

    VirtualMachine& mVm;
    const CAppsString& mName;
    TInt32 mImageSize;
    TInt32 mImageIndex = -1;
    bool mAlreadyLoaded = false;

    // Table sizes at the time identifier ran; image-relative numbers are added to them.
    TInt32 mClassBase = 0;
    TInt32 mCodeBase = 0;
    TInt32 mMethodBase = 0;
    TInt32 mStringBase = 0;

    Vec<TInt32> mVirtualPositions;  // export index of each virtual export record
    TInt32 mCurrentExport = -1;
    TInt32 mClassCount = 0;
    // -1 while no class has been mentioned, so growing to mHighestMentioned + 1 then adds nothing.
    TInt32 mHighestMentioned = -1;
    TInt32 mGlobalDataSize = 0;
    Vec<TUint16> mUnits;  // scratch for string decoding
};

TInt32 VirtualMachine::load(const CAppsString& name, const Vec<signed char>& bytes) {
    return load(name, reinterpret_cast<const TUint8*>(bytes.data()), bytes.size());
}

// The size of every table is saved before parsing. If parsing or finishing throws an
// ErrorHandlingException, the tables are cut back to those sizes and the error is rethrown.
TInt32 VirtualMachine::load(const CAppsString& name, const TUint8* bytes, TInt32 size) {
    const TInt32 images = mImages.size();
    const TInt32 exports = mExports.size();
    const TInt32 classes = mClassParents.size();
    const TInt32 methods = mMethods.size();
    const TInt32 strings = mStrings.size();
    const TInt32 globals = mGlobalBlocks.size();
    const TInt32 code = mCode.size();
    const TInt32 highest = mHighestClassNumber;
    Vec<TInt32> entryCounts(exports);
    for (const ExportedMethod& e : mExports) entryCounts.append(e.entries.size());

    ImageLoad loadRun(*this, name, size);
    try {
        ImageReader reader(bytes, size);
        ImageFormat::parseImage(reader, loadRun);
        // An image that was already loaded returns its earlier index without finishing, because
        // identifier appended nothing for it.
        if (loadRun.alreadyLoaded()) return loadRun.imageIndex();
        loadRun.finish();
        return loadRun.imageIndex();
    } catch (const ErrorHandlingException&) {
        // Undo the partial load: an image that failed must not count as loaded.
        mImages.resize(images);
        mExports.resize(exports);
        for (TInt32 i = 0; i < exports; ++i) mExports[i].entries.resize(entryCounts[i]);
        // Name entries that point at removed exports are erased, so lookups cannot reach an index
        // past the table's end.
        for (auto it = mExportByName.begin(); it != mExportByName.end();)
            it = it->second >= exports ? mExportByName.erase(it) : std::next(it);
        mClassReferenceOffsets.resize(classes);
        mClassArrayOffsets.resize(classes);
        mClassArrayFlags.resize(classes);
        mClassParents.resize(classes);
        mClassExceptionParents.resize(classes);
        mMethods.resize(methods);
        mStrings.resize(strings);
        mGlobalBlocks.resize(globals);
        mCode.resize(code);
        // Restoring the highest class number puts the next load's class base back where it would
        // have been.
        mHighestClassNumber = highest;
        throw;
    }
}

// Reads a value of `width` at `position` and moves `position` past it.
TUint32 VirtualMachine::readValue(const Vec<signed char>& bytes, TInt32& position, TInt32 width) {
    ImageReader reader(reinterpret_cast<const TUint8*>(bytes.data()), bytes.size(), position);
    TUint32 value = reader.readValue(width);
    position = reader.position();
    return value;
}

// Reads a string at `position`, moves `position` past it, and decodes it into 16-bit units.
CAppsString VirtualMachine::readString(const Vec<signed char>& bytes, TInt32& position) {
    ImageReader reader(reinterpret_cast<const TUint8*>(bytes.data()), bytes.size(), position);
    TInt32 length = 0;
    const TUint8* p = reader.readString(length);
    position = reader.position();
    return decodeName(p, length);
}

OString VirtualMachine::readOString(const Vec<signed char>& bytes, TInt32& position) {
    // Builds an OString from the same units that readString decodes.
    CAppsString units = readString(bytes, position);
    return OString(units.data(), units.size());
}
