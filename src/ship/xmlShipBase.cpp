#include "ship/xmlShipBase.h"

#include "ship/xmlBinaryData.h"
#include "ship/xmlSaltoDBError.h"
#include "ship/xmlSaltoDBUserList.h"

#include <QLocale>

#include <cmath>

namespace {

struct TStringWriter : pugi::xml_writer {
    std::string cText;
    void write(const void *AData, size_t ASize) override { cText.append(static_cast<const char *>(AData), ASize); }
};

} // namespace

bool ParseXmlInteger(const QString &AText, int &AValue)
{
    const QString text = AText.trimmed();
    if (text.isEmpty())
        return false;
    qsizetype i = 0;
    if (text.at(0) == QLatin1Char('+') || text.at(0) == QLatin1Char('-'))
        ++i;
    if (i == text.size())
        return false;
    for (qsizetype j = i; j < text.size(); ++j) {
        if (text.at(j) < QLatin1Char('0') || text.at(j) > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    AValue = text.toInt(&ok, 10);
    return ok;
}

QString TXMLElement::XML() const
{
    TStringWriter writer;
    FNode.print(writer, "", pugi::format_raw);
    return QString::fromStdString(writer.cText);
}

pugi::xml_node TXMLElement::Child(const char *AName) const
{
    pugi::xml_node parent = FNode; // a handle: copying it is cheap and lets the reader create the child
    pugi::xml_node child = parent.child(AName);
    if (!child)
        child = parent.append_child(AName);
    return child;
}

QString TXMLElement::ChildText(const char *AName) const
{
    return QString::fromUtf8(Child(AName).text().get());
}

int TXMLElement::ChildInteger(const char *AName) const
{
    const QString text = ChildText(AName);
    int value = 0;
    if (!ParseXmlInteger(text, value))
        throw EXMLReadError(QStringLiteral("'%1' ist kein gültiger Integerwert für %2.").arg(text, QString::fromUtf8(AName)));
    return value;
}

void TXMLElement::SetChildText(const char *AName, const QString &AValue) const
{
    Child(AName).text().set(AValue.toUtf8().constData());
}

void TXMLElement::SetChildInteger(const char *AName, int AValue) const
{
    Child(AName).text().set(AValue);
}

IXMLSaltoDBUserListType IXMLParamsType::SaltoDBUserList() const
{
    return IXMLSaltoDBUserListType(Child("SaltoDBUserList"));
}

IXMLMifareBinaryDataType IXMLParamsType::MifareBinaryData() const
{
    return IXMLMifareBinaryDataType(Child("MifareBinaryData"));
}

IXMLExceptionType IXMLRequestResponseType::Exception() const
{
    return IXMLExceptionType(Child("Exception"));
}

bool ParseSaltoDate(const QString &AText, QDate &ADate)
{
    const QString text = AText.left(10).trimmed();
    if (text.isEmpty())
        return false;
    QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        date = QLocale::system().toDate(text, QLocale::ShortFormat);
    if (!date.isValid())
        date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    if (!date.isValid()) {
        bool isNumber = false;
        const double days = text.toDouble(&isNumber);
        if (isNumber && days > -693593 && days < 2958466)
            date = QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(days)));
    }
    if (!date.isValid())
        return false;
    ADate = date;
    return true;
}
