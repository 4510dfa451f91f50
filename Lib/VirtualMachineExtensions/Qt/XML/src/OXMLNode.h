#pragma once
// OXMLNode: one DOM node as the application holds it, in the VM heap. The
// QDomNode shares the node with its document, so a node stays usable after
// its parser has parsed again or is gone.
#include <QDomNode>

#include "GCObject.h"

class OXMLNode final : public GCObject {
public:
    explicit OXMLNode(const QDomNode& node) : mNode(node) {}
    QDomNode& node() { return mNode; }

private:
    QDomNode mNode;
};
