#include "persons/UPersonTsv.h"

#include "persons/TPersonTable.h"

#include "foundation/UCodePage.h"
#include "foundation/UTextFile.h"

#include <QDate>
#include <QFile>
#include <QStringDecoder>
#include <QTextStream>

namespace {

// A date as yyyy-MM-dd, nothing for no date.
void AppendDate(QString &AOut, const QDate &ADate)
{
    if (!ADate.isValid())
        return;
    const int year = ADate.year();
    if (year < 1000 || year > 9999) {
        AOut += ADate.toString(QStringLiteral("yyyy-MM-dd"));
        return;
    }
    const int month = ADate.month();
    const int day = ADate.day();
    const char text[10] = {char('0' + year / 1000),      char('0' + year / 100 % 10), char('0' + year / 10 % 10),
                           char('0' + year % 10),        '-',
                           char('0' + month / 10),       char('0' + month % 10),
                           '-',                          char('0' + day / 10),
                           char('0' + day % 10)};
    AOut += QLatin1StringView(text, 10);
}

void AppendFieldText(QString &AOut, const TPersonTable &ATable, int ARow, const TPersonFieldDef &ADef)
{
    switch (ADef.Type) {
    case TPersonFieldType::Text: AOut += ATable.TextView(ARow, ADef.Field); return;
    case TPersonFieldType::Date: AppendDate(AOut, ATable.Date(ARow, ADef.Field)); return;
    case TPersonFieldType::Integer: AOut += QString::number(ATable.Integer(ARow, ADef.Field)); return;
    case TPersonFieldType::Boolean: AOut += QLatin1Char(ATable.Boolean(ARow, ADef.Field) ? '1' : '0'); return;
    }
}

// The typed value of one cell; false when the text does not fit the field's type.
bool CellValue(const TPersonFieldDef &ADef, const QString &AText, QVariant &AValue)
{
    switch (ADef.Type) {
    case TPersonFieldType::Text:
        AValue = AText;
        return true;
    case TPersonFieldType::Date: {
        if (AText.isEmpty()) {
            AValue = QVariant();
            return true;
        }
        const QDate date = QDate::fromString(AText, QStringLiteral("yyyy-MM-dd"));
        AValue = date;
        return date.isValid();
    }
    case TPersonFieldType::Integer: {
        bool ok = AText.isEmpty();
        const int value = AText.isEmpty() ? 0 : AText.toInt(&ok);
        AValue = value;
        return ok;
    }
    case TPersonFieldType::Boolean:
        AValue = AText == QStringLiteral("1") || AText.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
        return AText.isEmpty() || AText == QStringLiteral("0") || AText == QStringLiteral("1")
            || AText.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0
            || AText.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0;
    }
    return false;
}

// The file as badgoractl writes it is UTF-8; one saved from a spreadsheet may be UTF-16 with a mark or
// Windows-1252. Bytes that are no UTF-8 are read as Windows-1252 rather than turned into U+FFFD, so
// "Müller" from such a file stays "Müller".
QString PersonsText(const QByteArray &ABytes)
{
    if (ABytes.startsWith("\xEF\xBB\xBF") || ABytes.startsWith("\xFF\xFE") || ABytes.startsWith("\xFE\xFF"))
        return DecodeText(ABytes);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(ABytes);
    return utf8.hasError() ? FromAnsi(ABytes) : text;
}

} // namespace

void WritePersonsTsv(const TPersonTable &ATable, QTextStream &AOut)
{
    QStringList header;
    for (const TPersonFieldDef &def : PersonFieldDefs())
        header.append(def.cName);
    AOut << header.join(QLatin1Char('\t')) << '\n';
    // The rows go out a block at a time, each cell appended where it stands: a list of texts per row
    // made writing 100,000 persons take about as long as loading them from SALTO.
    constexpr qsizetype cBlockChars = 64 * 1024;
    QString block;
    block.reserve(cBlockChars + 4096);
    for (int row = 0; row < ATable.RowCount(); ++row) {
        bool first = true;
        for (const TPersonFieldDef &def : PersonFieldDefs()) {
            if (!first)
                block += QLatin1Char('\t');
            first = false;
            AppendFieldText(block, ATable, row, def);
        }
        block += QLatin1Char('\n');
        if (block.size() >= cBlockChars) {
            AOut << block;
            block.resize(0);
        }
    }
    AOut << block;
}

bool ReadPersonsTsv(const QString &AFileName, TPersonTable &ATable, QString &AError)
{
    QFile file(AFileName);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // A failed open and a read that breaks off (readAll hands back only the part before) both leave
    // an error; part of the file must not pass for all of it.
    if (file.error() != QFileDevice::NoError) {
        AError = QStringLiteral("Die Personendatei \"%1\" kann nicht gelesen werden: %2").arg(AFileName, file.errorString());
        return false;
    }
    const QStringList lines = SplitLines(PersonsText(bytes));
    const QStringList header = lines.value(0).split(QLatin1Char('\t'));
    QList<const TPersonFieldDef *> columns;
    bool hasId = false;
    for (const QString &name : header) {
        const TPersonFieldDef *found = nullptr;
        for (const TPersonFieldDef &def : PersonFieldDefs())
            if (def.cName.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
                found = &def;
        hasId = hasId || (found && found->Field == TPersonField::cExtUserID);
        columns.append(found);
    }
    if (!hasId) {
        AError = QStringLiteral("Die Personendatei \"%1\" hat keine Kopfzeile mit der Spalte cExtUserID.").arg(AFileName);
        return false;
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const qsizetype lineNumber = i + 1;
        if (line.trimmed().isEmpty())
            continue;
        const QStringList cells = line.split(QLatin1Char('\t'));
        if (cells.size() > columns.size()) {
            AError = QStringLiteral("Zeile %1 der Personendatei hat mehr Spalten als die Kopfzeile.").arg(lineNumber);
            return false;
        }
        ATable.Append();
        for (qsizetype c = 0; c < cells.size(); ++c) {
            const TPersonFieldDef *def = columns.at(c);
            if (!def)
                continue;
            QVariant value;
            if (!CellValue(*def, cells.at(c), value) || !ATable.SetFieldByName(def->cName, value)) {
                ATable.Cancel();
                AError = QStringLiteral("Zeile %1 der Personendatei: \"%2\" passt nicht in das Feld %3.")
                             .arg(lineNumber)
                             .arg(cells.at(c), def->cName);
                return false;
            }
        }
        ATable.Post();
    }
    return true;
}
