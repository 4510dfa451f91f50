#pragma once
// OXMLParser: one XML document and the source it is parsed from, in the VM
// heap. Exactly one source is set: a file of the application directory (a
// string object holding its path), a string object, or a byte array object.
// The parser keeps its source object alive and reads it when it parses, so a
// change to the source before the parse is seen.
#include <memory>

#include <QDomDocument>

#include "FrameworkServices.h"
#include "GCObject.h"

class VMHeap;

class OXMLParser final : public GCObject {
public:
    enum class Source { File, Text, Bytes };

    // Deepest element nesting a parse accepts. The SAX reader and the DOM's
    // teardown recurse once per level, so this keeps both well inside the
    // thread's stack.
    static constexpr int kMaxDepth = 10000;

    // `source` is the reference of the string object or byte array object.
    OXMLParser(VMHeap& heap, Source kind, TInt32 source) : mHeap(heap), mKind(kind), mSource(source) {}
    ~OXMLParser() override;

    // Parses the source into a new document, which replaces the current one.
    // `services` reads a file source (and may be null for the others). False
    // when the file cannot be read; an empty byte array throws code 2
    // and a document nested deeper than kMaxDepth code 5. Malformed XML is no
    // failure: it leaves an empty or partial document.
    bool parse(FrameworkServices* services);
    bool readsFile() const { return mKind == Source::File; }

    // Null until a parse.
    QDomDocument* document() const { return mDocument.get(); }

    void markChildren(Vec<TInt32>& markStack) override { markStack.append(mSource); }

private:
    VMHeap& mHeap;
    Source mKind;
    TInt32 mSource;
    std::unique_ptr<QDomDocument> mDocument;
};
