#include "ship/UShipAnswer.h"

#include "foundation/UFolders.h"

#include <QFile>
#include <QRegularExpression>

namespace {

QByteArray CopyBytes(const QString &AText)
{
    QByteArray bytes("\xEF\xBB\xBF");
    bytes.reserve(AText.size() + AText.size() / 8 + 8);
    qsizetype start = 0;
    const qsizetype n = AText.size();
    while (start <= n) {
        qsizetype end = start;
        while (end < n && AText.at(end) != QLatin1Char('\r') && AText.at(end) != QLatin1Char('\n'))
            ++end;
        if (end == n && start == n)
            break; // no empty line after a final line break
        bytes += QStringView(AText).mid(start, end - start).toUtf8();
        bytes += "\r\n";
        if (end < n && AText.at(end) == QLatin1Char('\r') && end + 1 < n && AText.at(end + 1) == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
    return bytes;
}

} // namespace

QString CutAtRequestResponse(const QString &AAnswer)
{
    const qsizetype pos = AAnswer.indexOf(QStringLiteral("<RequestResponse>"));
    return pos < 0 ? AAnswer : AAnswer.mid(pos);
}

bool LoadAnswerDocument(const QString &AAnswer, const QString &AFileName, pugi::xml_document &ADoc,
                        QString &APath, QString &AError)
{
    APath = TempFolder() + AFileName;
    const QByteArray bytes = CopyBytes(CutAtRequestResponse(AAnswer));
    QFile file(APath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        AError = QStringLiteral("Die Antwort von Salto kann nicht in %1 gespeichert werden: %2")
                     .arg(APath, file.errorString());
        return false;
    }
    file.close();

    const pugi::xml_parse_result result = ADoc.load_file(QFile::encodeName(APath).constData());
    if (!result) {
        AError = QStringLiteral("Die Antwort von Salto ist kein gültiges XML (%1, Position %2).")
                     .arg(QString::fromUtf8(result.description()))
                     .arg(result.offset);
        return false;
    }
    if (!ADoc.document_element()) {
        AError = QStringLiteral("Die Antwort von Salto enthält kein XML-Dokument.");
        return false;
    }
    return true;
}

bool ReadXmlInteger(const pugi::xml_node &AParent, const char *AName, int &AValue, QString &AError)
{
    const QString text = QString::fromUtf8(AParent.child(AName).child_value());
    static const QRegularExpression integerPattern(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    bool ok = integerPattern.match(text).hasMatch();
    const int value = ok ? text.trimmed().toInt(&ok) : 0;
    if (!ok) {
        AError = QStringLiteral("'%1' ist kein gültiger Integerwert für %2.").arg(text, QString::fromUtf8(AName));
        return false;
    }
    AValue = value;
    return true;
}

QString ReadXmlText(const pugi::xml_node &AParent, const char *AName)
{
    return QString::fromUtf8(AParent.child(AName).child_value());
}
