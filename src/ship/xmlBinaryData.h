/*
 * Gives typed access to the Mifare blocks in an XML document: the outer element hands out the
 * list, the list stands for its blocks, and a block's fields are read and written by child name.
 */
#pragma once

#include "ship/xmlShipBase.h"

// One 16-byte block of a Mifare card: 32 hexadecimal digits, its sector and block.
class IXMLBlockBinaryDataType : public TXMLElement {
public:
    using TXMLElement::TXMLElement;
    QString BinaryData() const { return ChildText("BinaryData"); }
    // const although it writes: the change goes into the document's node, not into this wrapper.
    void SetBinaryData(const QString &AValue) const { SetChildText("BinaryData", AValue); }
    int SectorID() const { return ChildInteger("SectorID"); }
    void SetSectorID(int AValue) const { SetChildInteger("SectorID", AValue); }
    int BlockID() const { return ChildInteger("BlockID"); }
    void SetBlockID(int AValue) const { SetChildInteger("BlockID", AValue); }
};

class IXMLBlockBinaryDataListType : public TXMLList<IXMLBlockBinaryDataType> {
public:
    explicit IXMLBlockBinaryDataListType(pugi::xml_node ANode) : TXMLList(ANode, "BlockBinaryData") {}
};

class IXMLMifareBinaryDataType : public TXMLElement {
public:
    using TXMLElement::TXMLElement;
    IXMLBlockBinaryDataListType BlockBinaryDataList() const
    {
        return IXMLBlockBinaryDataListType(Child("BlockBinaryDataList"));
    }
};
