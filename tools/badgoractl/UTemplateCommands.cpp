/*
 * Shows what the template model does to a report file: one command loads and saves it through
 * TReportTemplate, the other compares two files as raw XML. Run on a template and its resaved
 * copy, the comparison lists what was lost, changed or added. LoadRaw parses each file, Compare
 * walks both trees together and collects into one TDifferences, and CmdCompare prints the lines,
 * then the totals. A comparison returns 0 only when no difference was counted.
 */
#include "UTemplateCommands.h"

#include "UCtlSupport.h"

#include "foundation/EBadgoraError.h"
#include "reports/TReportTemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <pugixml.hpp>

namespace {

// Read as the template model reads, but without it: values with their bytes as written, so a change in
// an escape or a code-page byte shows, and a fault of the model cannot hide one of its own losses.
bool LoadRaw(const QString &AFileName, QByteArray &AXml, pugi::xml_document &ADocument, QString &AError)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        AError = QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2")
                     .arg(QDir::toNativeSeparators(AFileName), file.errorString());
        return false;
    }
    AXml = file.readAll();
    if (AXml.startsWith("\xEF\xBB\xBF"))
        AXml.remove(0, 3);
    // Parses inside AXml's own buffer: the document's strings point into it, so the caller must
    // keep AXml unchanged for as long as ADocument is used. Escapes are not decoded, so a named
    // and a numeric escape for the same character differ. Comments and whitespace-only text are
    // not kept.
    const pugi::xml_parse_result result =
        ADocument.load_buffer_inplace(AXml.data(), static_cast<size_t>(AXml.size()), pugi::parse_cdata, pugi::encoding_utf8);
    if (!result) {
        AError = QStringLiteral("Die Datei \"%1\" ist kein lesbares XML (%2).")
                     .arg(QDir::toNativeSeparators(AFileName), QString::fromUtf8(result.description()));
        return false;
    }
    return true;
}

// Filled by the whole recursion of Compare. A lost or added element counts once, whatever it
// contains.
struct TDifferences {
    int iLost = 0;
    int iChanged = 0;
    int iAdded = 0;
    QStringList Lines;
};

QString Shown(const char *AValue)
{
    QString text = QString::fromUtf8(AValue);
    // Shortens only the printed value: 60 characters stay whole, 61 become the first 57 plus three
    // dots. The comparison itself uses the full bytes.
    if (text.size() > 60)
        text = text.left(57) + QStringLiteral("...");
    return text;
}

QString PathOf(const QString &AParent, const pugi::xml_node &ANode, int AIndex)
{
    // Without a Name the zero-based place among the sibling elements stands in, so a third unnamed
    // child ends in [2].
    const QString name = QString::fromUtf8(ANode.attribute("Name").value());
    return AParent + QLatin1Char('/') + QString::fromUtf8(ANode.name())
         + (name.isEmpty() ? QStringLiteral("[%1]").arg(AIndex) : QStringLiteral("[%1]").arg(name));
}

// Joins the element's own text and CDATA pieces without those of its child elements, so the same
// characters in one piece or split around a child compare equal.
QByteArray TextOf(const pugi::xml_node &ANode)
{
    QByteArray text;
    for (const pugi::xml_node &child : ANode.children())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += child.value();
    return text;
}

void Compare(const pugi::xml_node &AOld, const pugi::xml_node &ANew, const QString &APath, TDifferences &ADiff)
{
    // Attributes by name; their order counts as well.
    int position = 0;
    bool orderKept = true;
    for (const pugi::xml_attribute &attribute : AOld.attributes()) {
        const pugi::xml_attribute other = ANew.attribute(attribute.name());
        if (!other) {
            ++ADiff.iLost;
            ADiff.Lines << QStringLiteral("verloren: %1 @%2").arg(APath, QString::fromUtf8(attribute.name()));
        } else if (qstrcmp(attribute.value(), other.value()) != 0) {
            ++ADiff.iChanged;
            ADiff.Lines << QStringLiteral("geändert: %1 @%2: \"%3\" -> \"%4\"")
                               .arg(APath, QString::fromUtf8(attribute.name()), Shown(attribute.value()),
                                    Shown(other.value()));
        }
        // Finds the attribute's place in ANew; position holds the place of the last one matched.
        // Old a b c against new c a b gives 1, 2, 0, and the drop to 0 breaks the order. An
        // attribute inserted in between only raises the places, so it counts as added, not as
        // reordered.
        int index = 0;
        for (pugi::xml_attribute a = ANew.first_attribute(); a && qstrcmp(a.name(), attribute.name()) != 0;
             a = a.next_attribute())
            ++index;
        if (other && index < position)
            orderKept = false;
        if (other)
            position = index;
    }
    if (!orderKept) {
        ++ADiff.iChanged;
        ADiff.Lines << QStringLiteral("geändert: %1: Reihenfolge der Attribute").arg(APath);
    }
    // The reverse pass: names found only in ANew were not met above.
    for (const pugi::xml_attribute &attribute : ANew.attributes())
        if (!AOld.attribute(attribute.name())) {
            ++ADiff.iAdded;
            ADiff.Lines << QStringLiteral("hinzugefügt: %1 @%2").arg(APath, QString::fromUtf8(attribute.name()));
        }
    if (TextOf(AOld) != TextOf(ANew)) {
        ++ADiff.iChanged;
        ADiff.Lines << QStringLiteral("geändert: %1: Text").arg(APath);
    }
    // Child elements by position; a different element at a place counts as lost and added.
    pugi::xml_node oldChild = AOld.first_child();
    pugi::xml_node newChild = ANew.first_child();
    int index = 0;
    const auto nextElement = [](pugi::xml_node ANode) {
        while (ANode && ANode.type() != pugi::node_element)
            ANode = ANode.next_sibling();
        return ANode;
    };
    oldChild = nextElement(oldChild);
    newChild = nextElement(newChild);
    // Runs until both sides are used up. Pairs are not realigned: old A B C against new A C pairs
    // B with C and then C with nothing, giving two lost and one added.
    while (oldChild || newChild) {
        if (oldChild && newChild && qstrcmp(oldChild.name(), newChild.name()) == 0)
            Compare(oldChild, newChild, PathOf(APath, oldChild, index), ADiff);
        else {
            if (oldChild) {
                ++ADiff.iLost;
                ADiff.Lines << QStringLiteral("verloren: %1").arg(PathOf(APath, oldChild, index));
            }
            if (newChild) {
                ++ADiff.iAdded;
                ADiff.Lines << QStringLiteral("hinzugefügt: %1").arg(PathOf(APath, newChild, index));
            }
        }
        ++index;
        if (oldChild)
            oldChild = nextElement(oldChild.next_sibling());
        if (newChild)
            newChild = nextElement(newChild.next_sibling());
    }
}

int CmdCompare(const QString &AOld, const QString &ANew)
{
    // Declared before the documents, so the buffers they point into are destroyed after them.
    QByteArray oldXml, newXml;
    pugi::xml_document oldDocument, newDocument;
    QString error;
    if (!LoadRaw(AOld, oldXml, oldDocument, error) || !LoadRaw(ANew, newXml, newDocument, error)) {
        Err() << "Fehler: " << error << Qt::endl;
        return 1;
    }
    TDifferences diff;
    const pugi::xml_node oldRoot = oldDocument.document_element();
    const pugi::xml_node newRoot = newDocument.document_element();
    // Different roots count as one loss, and nothing below them is compared.
    if (qstrcmp(oldRoot.name(), newRoot.name()) != 0) {
        ++diff.iLost;
        diff.Lines << QStringLiteral("verloren: /%1").arg(QString::fromUtf8(oldRoot.name()));
    } else
        Compare(oldRoot, newRoot, QLatin1Char('/') + QString::fromUtf8(oldRoot.name()), diff);
    for (const QString &line : std::as_const(diff.Lines))
        Out() << line << '\n';
    Out() << "Unterschiede: verloren " << diff.iLost << ", geändert " << diff.iChanged << ", hinzugefügt "
          << diff.iAdded << '\n';
    Out().flush();
    return diff.iLost + diff.iChanged + diff.iAdded == 0 ? 0 : 1;
}

int CmdResave(const QString &AIn, const QString &AOut)
{
    const TReportTemplate report = TReportTemplate::Load(AIn);
    report.Save(AOut);
    Out() << "Gespeichert: " << QDir::toNativeSeparators(QFileInfo(AOut).absoluteFilePath()) << '\n';
    Out().flush();
    return 0;
}

} // namespace

int CmdTemplateResave(const QStringList &AValues, const QCommandLineParser &)
{
    // Relies on the caller to have made sure of two values; at() must not be given a missing
    // index.
    return CmdResave(AValues.at(0), AValues.at(1));
}

int CmdTemplateCompare(const QStringList &AValues, const QCommandLineParser &)
{
    return CmdCompare(AValues.at(0), AValues.at(1));
}
