#pragma once

#include "ship/xmlShipBase.h"

// The Exception element of an error answer.
class IXMLExceptionType : public TXMLElement {
public:
    using TXMLElement::TXMLElement;
    int Code() const { return ChildInteger("Code"); }
    QString Message() const { return ChildText("Message"); }
};
