/*
 * Loads an application image from a stream, resolves its callback methods and error handlers by
 * signature, and turns each host event into a call of one application method. Every event goes
 * through deliver, which drops callbacks the image lacks and those needing the application object
 * before setApplicationObject has set one. Each argument is passed with a level saying whether it
 * is a plain value or an object reference. Key and touch events first build their argument objects
 * on the VM heap. Native calls run with a context built from the VM state, services and random
 * generator, and dllEntry loads a further image and enters its entry method in place.
 */
#include "ClientVM.h"

#include <memory>

#include "FileStreams.h"
#include "KeyEvent.h"
#include "NativeArguments.h"
#include "NativeDispatch.h"
#include "NativeFamilies.h"
#include "OVector.h"

namespace {

// Given levels: values as they are, and references to objects.
constexpr TInt32 kValue = 0;
constexpr TInt32 kObject = 1;

// Reads the whole stream (its length first, then every byte) into `bytes`.
bool readWholeStream(VANTEL::InputStream& stream, Vec<signed char>& bytes) {
    // A negative length or one larger than a heap entry may hold fails the read.
    const TInt64 length = stream.length();
    if (length < 0 || length > VMHeap::kLargestEntry) return false;
    bytes.resize(TInt32(length));
    // An empty stream succeeds without calling read, leaving bytes empty.
    return length == 0 || stream.read(bytes.data(), TInt32(length));
}

// Throws `code` with the detail `what` followed by `name`.
[[noreturn]] void throwNaming(TInt32 code, const char* what, const OString& name) {
    OString detail(what);
    detail.append(name);
    ErrorHandling::throwError(code, detail);
}

}  // namespace

// Every handle starts at -1, so wants() refuses every callback until loadApplication has resolved
// them.
ClientVM::ClientVM(FrameworkServices& services) : mServices(services), mRandom(MersenneTwister::clockSeed()) {
    for (TInt32& handle : mCallbackHandles) handle = -1;
}

ClientVM::~ClientVM() = default;

void ClientVM::loadApplication(VANTEL::InputStream& stream, const CAppsString& name) {
    Vec<signed char> bytes;
    if (!readWholeStream(stream, bytes))
        throwNaming(ErrorHandling::IO, "Could not read file: ", OString::fromCAppsString(name));
    mApplicationImage = load(name, bytes);
    for (TInt32 i = 0; i < kCallbackCount; ++i)
        mCallbackHandles[i] = getMethodHandle(CAppsString(kCallbacks[i].signature), mApplicationImage);
    // The alternative form is looked up only when the preferred form gives a negative handle.
    TInt32 internalThrow = getMethodHandle(CAppsString(kInternalThrowSignature), mApplicationImage);
    if (internalThrow < 0)
        internalThrow = getMethodHandle(CAppsString(kInternalThrowAlternativeSignature), mApplicationImage);
    setErrorHandlers(internalThrow, getMethodHandle(CAppsString(kPrintThrowableSignature), mApplicationImage),
                     getMethodHandle(CAppsString(kPrintThrowableAndExitSignature), mApplicationImage));
}

bool ClientVM::wants(Callback callback) const {
    // For example, Draw is skipped while no application object is set, but Main is not, since its
    // row does not need the application object.
    return callbackHandle(callback) >= 0 && (!callbackInfo(callback).needsApplication || mApplicationObject != 0);
}

void ClientVM::deliver(Callback callback, std::initializer_list<Argument> arguments) {
    if (!wants(callback)) return;
    // values and levels are parallel lists, one entry per argument in the given order.
    Vec<int> values;
    Vec<int> levels;
    for (const Argument& argument : arguments) {
        values.append(argument.value);
        levels.append(argument.givenLevel);
    }
    invokeMethod(callbackHandle(callback), values, levels, kCallbackResultLevel,
                 callbackInfo(callback).collectAfterwards);
}

void ClientVM::runGlobalInit() {
    deliver(Callback::GlobalInit, {});
}

void ClientVM::runMain() {
    deliver(Callback::Main, {});
}

void ClientVM::drawGl() {
    deliver(Callback::DrawGl, {{mApplicationObject, kObject}});
}

void ClientVM::draw(TInt32 canvas) {
    deliver(Callback::Draw, {{mApplicationObject, kObject}, {canvas, kValue}});
}

void ClientVM::key(TInt32 keyCode, TInt32 scanCode, TInt32 modifiers, const CAppsString& text, bool pressed) {
    const Callback callback = pressed ? Callback::KeyPressed : Callback::KeyReleased;
    // Checked before the key event object is created, so no heap object is made for a callback
    // that will not run.
    if (!wants(callback)) return;
    const TInt32 event =
        heap().createObject<Vantel::KeyEvent>(Vantel::KeyEvent::kHeapType, keyCode, scanCode, modifiers, text);
    deliver(callback, {{mApplicationObject, kObject}, {event, kValue}});
}

void ClientVM::pointer(TInt32 type, TInt32 x, TInt32 y, TInt32 modifiers) {
    deliver(Callback::Pointer,
            {{mApplicationObject, kObject}, {type, kValue}, {x, kValue}, {y, kValue}, {modifiers, kValue}});
}

void ClientVM::systemTimerEvent(TInt32 listener) {
    deliver(Callback::SystemTimerEvent, {{listener, kObject}});
}

void ClientVM::orientationChanged(TInt32 listener, TInt32 orientation) {
    deliver(Callback::OrientationChanged, {{listener, kObject}, {orientation, kValue}});
}

void ClientVM::foreground() {
    deliver(Callback::Foreground, {{mApplicationObject, kObject}});
}

void ClientVM::background() {
    deliver(Callback::Background, {{mApplicationObject, kObject}});
}

void ClientVM::exit() {
    deliver(Callback::Exit, {{mApplicationObject, kObject}});
}

TInt32 ClientVM::touchArray(const Vec<Touch>& points) {
    VMHeap& h = heap();
    // The array variable's holder: the vector and the element size of a
    // reference.
    const TInt32 vector = h.createObject<OIntVector>(GC_CODE_NATIVE, h);
    const TInt32 holder = h.allocateWords(2, GC_CODE_OBJECT_ARRAY_HOLDER);
    TInt32* variable = HeapEntry::ofReference(holder)->words();
    variable[0] = vector;
    // The holder's two words are the vector reference followed by 4.
    variable[1] = 4;
    OIntVector* elements = h.object<OIntVector>(vector, GC_CODE_NATIVE);
    for (const Touch& point : points) {
        // Each touch becomes an object in its own cell, and the array element stores that cell's
        // reference.
        const TInt32 cell = h.createObjectInCell<Touch>(Touch::kHeapType, point).cell;
        elements->elements().append(ObjectWrapper<int, 1>{{cell}});
    }
    return holder;
}

void ClientVM::touches(const Vec<Touch>& points, TInt32 phase) {
    const TInt32 array = touchArray(points);
    switch (phase) {
        case TouchBegin:
            deliver(Callback::TouchesBegin, {{mApplicationObject, kObject}, {array, kObject}});
            return;
        case TouchUpdate:
            deliver(Callback::TouchesUpdate, {{mApplicationObject, kObject}, {array, kObject}});
            return;
        case TouchEnd:
            deliver(Callback::TouchesEnd, {{mApplicationObject, kObject}, {array, kObject}});
            return;
        default:
            return;
    }
}

void ClientVM::setApplicationObject(TInt32 object) {
    // Roots the new object before dropping the previous one's root, so the collector keeps
    // whichever object is current.
    heap().addRoot(object);
    if (mApplicationObject) heap().removeRoot(mApplicationObject);
    mApplicationObject = object;
}

void ClientVM::nativeCall(TInt32 group, TInt32 index) {
    // The dispatcher reaches the VM state, services, random generator and this client only through
    // this context.
    NativeContext context;
    context.state = &state();
    context.services = &mServices;
    context.random = &mRandom;
    context.client = this;
    NativeDispatcher::call(context, group, index);
}

void ClientVM::extensionNativeCall(TInt32 group, TInt32 index) {
    mServices.callExtension(&state(), group, index);
}

void ClientVM::dllEntry(const NativeArguments& args) {
    VMState& s = state();
    // The first two string arguments are the type text (0) and the file name (1).
    const OString& name = args.string(1);
    const OString& type = args.string(0);

    std::unique_ptr<VANTEL::FileInputStream> stream(mServices.openFileForReading(name.toCAppsString()));
    if (!stream || !stream->isOpen()) throwNaming(ErrorHandling::IO, "Could not open file: ", name);
    Vec<signed char> bytes;
    if (!readWholeStream(*stream, bytes) || bytes.size() <= 0)
        throwNaming(ErrorHandling::IO, "Could not read file: ", name);
    // The stream is closed once its bytes are read, before the image is loaded.
    stream.reset();
    const TInt32 image = load(name.toCAppsString(), bytes);

    // The entry's signature wraps the type text. For example, type "x" gives "(x)dll entry".
    OString signature("(");
    signature.append(type);
    signature.append(OString(")dll entry"));
    const TInt32 handle = getMethodHandle(signature.toCAppsString(), image);
    if (handle < 0) throwNaming(ErrorHandling::DLLOpening, "method not found: ", signature);
    const ExportedMethod& method = exports()[handles()[handle].exportIndex];
    // A method export with no entries is reported the same way as a missing method, and otherwise
    // its first entry is used.
    if (method.entries.isEmpty()) throwNaming(ErrorHandling::DLLOpening, "method not found: ", signature);
    const ExportedMethod::MethodEntry entry = method.entries[0];

    // The file-name slot becomes the return address of the call; the type
    // text's slot below it is the frame's first word.
    const TInt32 returnSlot = s.stackTop;
    // The return address is programCounter + 3, which is the same step past the native instruction
    // that the interpreter takes after this call.
    s.stack[returnSlot] = s.programCounter + 3;
    enterFrame(entry.methodNumber, returnSlot);
    // The interpreter advances past the native instruction onto the entry.
    s.programCounter = entry.codeAddress - 3;
}
