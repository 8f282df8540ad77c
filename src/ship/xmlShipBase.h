#pragma once

#include "foundation/EBadgoraError.h"

#include <QDate>
#include <QString>

#include <pugixml.hpp>

#include <vector>

// A failed read of an answer document (an integer that is none); it ends the reading
// operation through its failure path and never leaves the SHIP client.
class EXMLReadError : public EBadgoraError {
public:
    using EBadgoraError::EBadgoraError;
};

// The typed readers of the SHIP answers: thin wrappers around an element node with one accessor
// per child element. Reading an absent child creates it empty, as the answers' binding did, so a
// text read gives the empty text, an integer read fails and a list read gives an empty list.
class TXMLElement {
public:
    TXMLElement() = default;
    explicit TXMLElement(pugi::xml_node ANode) : FNode(ANode) {}

    pugi::xml_node Node() const { return FNode; }
    // The element's markup without whitespace between elements and without declaration.
    QString XML() const;

protected:
    pugi::xml_node Child(const char *AName) const;
    QString ChildText(const char *AName) const;
    int ChildInteger(const char *AName) const;
    bool ChildFlag(const char *AName) const { return ChildInteger(AName) == 1; }
    void SetChildText(const char *AName, const QString &AValue) const;
    void SetChildInteger(const char *AName, int AValue) const;

private:
    pugi::xml_node FNode;
};

// A repeated child element: count, item at an index from 0 in document order, and append.
template <class TItem>
class TXMLList : public TXMLElement {
public:
    TXMLList(pugi::xml_node ANode, const char *AItemName);
    int Count() const { return static_cast<int>(FItems.size()); }
    TItem Item(int AIndex) const { return TItem(FItems.at(static_cast<std::size_t>(AIndex))); }
    TItem Add();

private:
    const char *FcItemName;
    std::vector<pugi::xml_node> FItems;
};

template <class TItem>
TXMLList<TItem>::TXMLList(pugi::xml_node ANode, const char *AItemName) : TXMLElement(ANode), FcItemName(AItemName)
{
    for (pugi::xml_node item = ANode.child(AItemName); item; item = item.next_sibling(AItemName))
        FItems.push_back(item);
}

template <class TItem>
TItem TXMLList<TItem>::Add()
{
    pugi::xml_node parent = Node();
    FItems.push_back(parent.append_child(FcItemName));
    return TItem(FItems.back());
}

class IXMLExceptionType;
class IXMLSaltoDBUserListType;
class IXMLMifareBinaryDataType;

class IXMLParamsType : public TXMLElement {
public:
    using TXMLElement::TXMLElement;
    QString ExtUserID() const { return ChildText("ExtUserID"); }
    int EOF_() const { return ChildInteger("EOF"); }
    IXMLSaltoDBUserListType SaltoDBUserList() const;
    IXMLMifareBinaryDataType MifareBinaryData() const;
};

// The root of every answer.
class IXMLRequestResponseType : public TXMLElement {
public:
    using TXMLElement::TXMLElement;
    QString RequestName() const { return ChildText("RequestName"); }
    IXMLParamsType Params() const { return IXMLParamsType(Child("Params")); }
    IXMLExceptionType Exception() const;
};

// A decimal integer as the readers accept it (blanks around it allowed); false for anything else.
bool ParseXmlInteger(const QString &AText, int &AValue);

// A ROM code as the desk keeps it: SALTO writes "00000000000000" for a user without a medium, which is no
// card at all and must not read as one; every other value stays as SALTO wrote it.
QString ShipRomCode(const QString &AText);

// A SALTO date: the first ten characters as an ISO date (yyyy-mm-dd), the local short date form,
// dd.mm.yyyy, or a number of days since 30 December 1899. False for anything else, the empty text included.
bool ParseSaltoDate(const QString &AText, QDate &ADate);
// The quick way for the usual form: the first ten characters as yyyy-mm-dd making a valid date.
// False for anything else, which ParseSaltoDate may still read.
bool ParseIsoDatePrefix(const char *AText, QDate &ADate);
