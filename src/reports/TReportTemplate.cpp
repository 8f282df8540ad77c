#include "reports/TReportTemplate.h"

#include "foundation/EBadgoraError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <pugixml.hpp>

#include <algorithm>
#include <sstream>

namespace {

const QString CItem = QStringLiteral("item");
// Reading, copying and saving a template recurse once per element level; real templates are a few
// levels deep (report, page, band, view, font). Deeper files are refused rather than overflow the stack.
constexpr int cMaxLevels = 100;
const QString CVariables = QStringLiteral("Variables");

QString FromUtf8(const pugi::char_t *AText)
{
    return QString::fromUtf8(AText);
}

TReportObject FromNode(const pugi::xml_node &ANode)
{
    TReportObject object(FromUtf8(ANode.name()));
    for (const pugi::xml_attribute &attribute : ANode.attributes())
        object.SetAttribute(FromUtf8(attribute.name()), FromUtf8(attribute.value()));
    QString text;
    for (const pugi::xml_node &child : ANode.children()) {
        if (child.type() == pugi::node_element)
            object.Children().append(FromNode(child));
        else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += FromUtf8(child.value());
    }
    object.SetInnerText(text);
    return object;
}

void ToNode(const TReportObject &AObject, pugi::xml_node ANode)
{
    for (const TReportObject::TAttribute &attribute : AObject.Attributes())
        ANode.append_attribute(attribute.first.toUtf8().constData()).set_value(attribute.second.toUtf8().constData());
    if (!AObject.InnerText().isEmpty())
        ANode.append_child(pugi::node_pcdata).set_value(AObject.InnerText().toUtf8().constData());
    for (const TReportObject &child : AObject.Children())
        ToNode(child, ANode.append_child(child.ClassName().toUtf8().constData()));
}

QString Shown(const QString &AFileName)
{
    return AFileName.isEmpty() ? QStringLiteral("(ohne Namen)") : QDir::toNativeSeparators(AFileName);
}

// A category item has a name that starts with a blank.
bool IsCategory(const TReportObject &AItem)
{
    return AItem.Attribute(QStringLiteral("Name")).startsWith(QLatin1Char(' '));
}

// Older templates declare a single-byte code page; pugixml reads those as Latin-1.
pugi::xml_encoding Encoding(const QByteArray &AXml)
{
    const QByteArray head = AXml.left(200).toLower();
    const qsizetype end = head.indexOf("?>");
    const QByteArray declaration = end < 0 ? QByteArray() : head.left(end);
    if (declaration.contains("windows-1252") || declaration.contains("iso-8859-1"))
        return pugi::encoding_latin1;
    return pugi::encoding_auto;
}

// pugixml writes line breaks of attribute values as character references, but a CR in an element's
// text as it is, and a reader turns that CR LF into a plain LF: a text's "&#13;&#10;" would not survive
// a save. Every CR is written as a character reference instead (pugixml's own output has none).
QByteArray WithEscapedBreaks(const std::string &AXml)
{
    return QByteArray(AXml.data(), static_cast<qsizetype>(AXml.size())).replace('\r', "&#13;");
}

// The element levels below ANode, counted without recursion; stops early once past cMaxLevels.
class TLevelCounter : public pugi::xml_tree_walker {
public:
    bool for_each(pugi::xml_node &) override
    {
        iLevels = std::max(iLevels, depth() + 1);
        return iLevels <= cMaxLevels;
    }
    int iLevels = 0;
};

} // namespace

TReportTemplate::TReportTemplate() : FRoot(QStringLiteral("TfrxReport")) {}

TReportTemplate TReportTemplate::Load(const QString &AFileName)
{
    QFile file(AFileName);
    if (!QFileInfo(AFileName).isFile())
        throw EBadgoraError(QStringLiteral("Die Berichtsvorlage \"%1\" wurde nicht gefunden.").arg(Shown(AFileName)));
    if (!file.open(QIODevice::ReadOnly))
        throw EBadgoraError(QStringLiteral("Die Berichtsvorlage \"%1\" kann nicht gelesen werden: %2")
                                .arg(Shown(AFileName), file.errorString()));
    return FromXml(file.readAll(), AFileName);
}

TReportTemplate TReportTemplate::FromXml(const QByteArray &AXml, const QString &AFileName)
{
    pugi::xml_document document;
    const pugi::xml_parse_result result =
        document.load_buffer(AXml.constData(), static_cast<size_t>(AXml.size()), pugi::parse_default, Encoding(AXml));
    if (!result)
        throw EBadgoraError(QStringLiteral("Die Berichtsvorlage \"%1\" ist beschädigt (%2 bei Zeichen %3).")
                                .arg(Shown(AFileName), FromUtf8(result.description()))
                                .arg(static_cast<qint64>(result.offset)));
    const pugi::xml_node root = document.document_element();
    if (QLatin1String(root.name()) != QLatin1String("TfrxReport"))
        throw EBadgoraError(QStringLiteral("Die Datei \"%1\" ist keine Berichtsvorlage (Wurzelelement \"%2\" statt \"TfrxReport\").")
                                .arg(Shown(AFileName), FromUtf8(root.name())));
    TLevelCounter levels;
    pugi::xml_node(root).traverse(levels);
    if (levels.iLevels > cMaxLevels)
        throw EBadgoraError(QStringLiteral("Die Berichtsvorlage \"%1\" ist beschädigt (mehr als %2 Ebenen ineinander).")
                                .arg(Shown(AFileName))
                                .arg(cMaxLevels));
    TReportTemplate report;
    report.FRoot = FromNode(root);
    return report;
}

QByteArray TReportTemplate::ToXml() const
{
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    declaration.append_attribute("encoding").set_value("utf-8");
    declaration.append_attribute("standalone").set_value("no");
    ToNode(FRoot, document.append_child(FRoot.ClassName().toUtf8().constData()));
    std::ostringstream stream;
    document.save(stream, "  ", pugi::format_default, pugi::encoding_utf8);
    return WithEscapedBreaks(stream.str());
}

void TReportTemplate::Save(const QString &AFileName) const
{
    // Through a temporary file, so a failing disk leaves the old template whole instead of half a new one.
    QSaveFile file(AFileName);
    const QByteArray xml = ToXml();
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size() || !file.commit())
        throw EBadgoraError(QStringLiteral("Die Berichtsvorlage \"%1\" kann nicht gespeichert werden: %2")
                                .arg(Shown(AFileName), file.errorString()));
}

QList<const TReportObject *> TReportTemplate::Pages() const
{
    QList<const TReportObject *> pages;
    for (const TReportObject &child : FRoot.Children())
        if (child.Kind() == TReportObject::TKind::Page)
            pages.append(&child);
    return pages;
}

TReportObject *TReportTemplate::Page(int AIndex)
{
    int index = 0;
    for (TReportObject &child : FRoot.Children())
        if (child.Kind() == TReportObject::TKind::Page && index++ == AIndex)
            return &child;
    return nullptr;
}

QList<TReportTemplate::TDataset> TReportTemplate::Datasets() const
{
    QList<TDataset> datasets;
    if (const TReportObject *element = FRoot.Child(QStringLiteral("Datasets")))
        for (const TReportObject &item : element->Children())
            if (item.ClassName() == CItem)
                datasets.append({item.Attribute(QStringLiteral("DataSet")), item.Attribute(QStringLiteral("DataSetName"))});
    return datasets;
}

QList<TReportTemplate::TVariable> TReportTemplate::Variables() const
{
    QList<TVariable> variables;
    const TReportObject *element = FRoot.Child(CVariables);
    if (!element)
        return variables;
    QString category;
    for (const TReportObject &item : element->Children()) {
        if (item.ClassName() != CItem)
            continue;
        if (IsCategory(item))
            category = item.Attribute(QStringLiteral("Name")).mid(1);
        else
            variables.append({category, item.Attribute(QStringLiteral("Name")), item.Attribute(QStringLiteral("Value"))});
    }
    return variables;
}

QStringList TReportTemplate::Categories() const
{
    QStringList categories;
    if (const TReportObject *element = FRoot.Child(CVariables))
        for (const TReportObject &item : element->Children())
            if (item.ClassName() == CItem && IsCategory(item))
                categories.append(item.Attribute(QStringLiteral("Name")).mid(1));
    return categories;
}

void TReportTemplate::ClearVariables()
{
    if (TReportObject *element = FRoot.Child(CVariables))
        element->Children().removeIf([](const TReportObject &AItem) { return AItem.ClassName() == CItem; });
}

TReportObject &TReportTemplate::VariablesElement()
{
    if (TReportObject *element = FRoot.Child(CVariables))
        return *element;
    // A new element goes before the first page, where the report engine writes it.
    QList<TReportObject> &children = FRoot.Children();
    qsizetype position = children.size();
    for (qsizetype i = 0; i < children.size(); ++i)
        if (children.at(i).Kind() == TReportObject::TKind::Page) {
            position = i;
            break;
        }
    children.insert(position, TReportObject(CVariables));
    return children[position];
}

qsizetype TReportTemplate::CategoryBegin(const QString &ACategory)
{
    QList<TReportObject> &items = VariablesElement().Children();
    // The category's range: from its item (or the start when there is none) up to the next category.
    if (ACategory.isEmpty())
        return 0;
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items.at(i).ClassName() == CItem && IsCategory(items.at(i))
            && items.at(i).Attribute(QStringLiteral("Name")).mid(1) == ACategory)
            return i + 1;
    TReportObject category(CItem);
    category.SetAttribute(QStringLiteral("Name"), QLatin1Char(' ') + ACategory);
    items.append(category);
    return items.size();
}

void TReportTemplate::AddCategory(const QString &ACategory)
{
    CategoryBegin(ACategory);
}

void TReportTemplate::SetVariable(const QString &ACategory, const QString &AName, const QString &AValue)
{
    const qsizetype begin = CategoryBegin(ACategory);
    QList<TReportObject> &items = VariablesElement().Children();
    qsizetype end = begin;
    while (end < items.size() && !(items.at(end).ClassName() == CItem && IsCategory(items.at(end)))) {
        TReportObject &item = items[end];
        if (item.ClassName() == CItem && item.Attribute(QStringLiteral("Name")).compare(AName, Qt::CaseInsensitive) == 0) {
            item.SetAttribute(QStringLiteral("Value"), AValue);
            return;
        }
        ++end;
    }
    TReportObject variable(CItem);
    variable.SetAttribute(QStringLiteral("Name"), AName);
    variable.SetAttribute(QStringLiteral("Value"), AValue);
    items.insert(end, variable);
}
