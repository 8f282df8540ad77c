#include "ship/UShipAnswer.h"

#include "foundation/UFolders.h"
#include "foundation/UTextFile.h"

#include <QFile>

QString CutAtRequestResponse(const QString &AAnswer)
{
    const qsizetype pos = AAnswer.indexOf(QStringLiteral("<RequestResponse>"));
    return pos < 0 ? AAnswer : AAnswer.mid(pos);
}

QString JoinLinesCrLf(const QString &AText)
{
    const QStringList lines = SplitLines(AText);
    return lines.isEmpty() ? QString() : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

bool WriteTempCopy(const QString &AText, const QString &AFileName, QString &APath, QString &AError)
{
    APath = TempFolder() + AFileName;
    const QByteArray bytes = QByteArrayLiteral("\xEF\xBB\xBF") + AText.toUtf8();
    QFile file(APath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        AError = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(APath, file.errorString());
        return false;
    }
    return true;
}

bool LoadAnswerDocument(const QString &AAnswer, const QString &AFileName, pugi::xml_document &ADoc,
                        QString &APath, QString &AError)
{
    const QString text = JoinLinesCrLf(CutAtRequestResponse(AAnswer));
    if (!WriteTempCopy(text, AFileName, APath, AError))
        return false;

    // Only markup may stand before the root element: an answer whose root start tag carries
    // attributes is not cut above and still begins with the frame header.
    const qsizetype first = text.indexOf(QLatin1Char('<'));
    if (first < 0 || !QStringView(text).left(first).trimmed().isEmpty() ||
        text.indexOf(QStringLiteral("<?xml"), first + 1) > 0) {
        AError = QStringLiteral("Die Antwort von Salto ist kein gültiges XML: Text vor dem Wurzelelement.");
        return false;
    }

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
