// Loads 100,000 generated persons into tblPersonen and reports the median times of the search-box
// filter (exact and prefix over the eight search fields), of the ExtUserID lookup, and the heap
// the table takes per row beyond the text itself.

#include "persons/TPersonTable.h"

#include <QElapsedTimer>
#include <QTextStream>

#include <malloc.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr int cRows = 100000;
constexpr int cRuns = 31;

const QStringList &FirstNames()
{
    static const QStringList names = {QStringLiteral("Anna"),   QStringLiteral("Jürgen"),  QStringLiteral("Sabine"),
                                      QStringLiteral("Özlem"),  QStringLiteral("Michael"), QStringLiteral("Petra"),
                                      QStringLiteral("Thomas"), QStringLiteral("Ünal"),    QStringLiteral("Katrin"),
                                      QStringLiteral("Stefan"), QStringLiteral("Maria"),   QStringLiteral("Björn")};
    return names;
}

const QStringList &LastNames()
{
    static const QStringList names = {
        QStringLiteral("Müller"),   QStringLiteral("Schmidt"),   QStringLiteral("Schneider"),
        QStringLiteral("Fischer"),  QStringLiteral("Weber"),     QStringLiteral("Meyer"),
        QStringLiteral("Wagner"),   QStringLiteral("Becker"),    QStringLiteral("Schulz"),
        QStringLiteral("Hoffmann"), QStringLiteral("Schäfer"),   QStringLiteral("Koch"),
        QStringLiteral("Bauer"),    QStringLiteral("Richter"),   QStringLiteral("Klein"),
        QStringLiteral("Wolf"),     QStringLiteral("Schröder"),  QStringLiteral("Neumann"),
        QStringLiteral("Schwarz"),  QStringLiteral("Zimmermann")};
    return names;
}

QString ExtUserID(int AIndex)
{
    return QStringLiteral("P%1").arg(AIndex, 7, 10, QLatin1Char('0'));
}

TPersonRecord MakePerson(int AIndex, std::mt19937 &ARandom)
{
    TPersonRecord r;
    r.cExtUserID = ExtUserID(AIndex);
    r.cRomCode = QStringLiteral("04%1")
                     .arg(quint64(ARandom()) * 65536u + (ARandom() & 0xFFFF), 12, 16, QLatin1Char('0'))
                     .toUpper();
    r.cVorname = FirstNames()[ARandom() % FirstNames().size()];
    r.cNachname = LastNames()[ARandom() % LastNames().size()];
    r.cTitel = ARandom() % 10 == 0 ? QStringLiteral("Dr.") : QString();
    r.cGPF1 = QStringLiteral("Abteilung %1").arg(ARandom() % 40);
    r.cGPF2 = QStringLiteral("KST-%1").arg(ARandom() % 900 + 100);
    r.cGPF3 = ARandom() % 3 == 0 ? QStringLiteral("Gebäude Nord") : QStringLiteral("Gebäude Süd");
    r.cGPF4 = QString();
    r.cGPF5 = QStringLiteral("Ausweis %1").arg(AIndex % 5000);
    r.dZutrittVon = QDate(2024, 1, 1).addDays(ARandom() % 365);
    r.dZutrittBis = r.dZutrittVon.addYears(2);
    r.iCurrentKeyStatus = static_cast<qint32>(ARandom() % 6);
    r.bCurrentKeyExists = r.iCurrentKeyStatus != 0;
    r.bBanned = ARandom() % 50 == 0;
    return r;
}

std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

template <typename TAction> double MedianMs(TAction AAction)
{
    std::vector<double> times;
    for (int run = 0; run < cRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        AAction();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::nth_element(times.begin(), times.begin() + cRuns / 2, times.end());
    return times[cRuns / 2];
}

} // namespace

int main()
{
    QTextStream out(stdout);
    const QList<TPersonField> searchFields = {TPersonField::cVorname, TPersonField::cNachname, TPersonField::cExtUserID,
                                              TPersonField::cGPF1,    TPersonField::cGPF2,     TPersonField::cGPF3,
                                              TPersonField::cGPF4,    TPersonField::cGPF5};

    std::mt19937 random(4711);
    std::size_t textChars = 0;
    const std::size_t heapBefore = HeapInUse();
    TPersonTable table;
    QElapsedTimer loadTimer;
    loadTimer.start();
    table.Clear();
    table.Open();
    table.BeginUpdate();
    for (int i = 0; i < cRows; ++i) {
        const TPersonRecord person = MakePerson(i, random);
        for (const QString *text :
             {&person.cExtUserID, &person.cRomCode, &person.cVorname, &person.cNachname, &person.cTitel, &person.cGPF1,
              &person.cGPF2, &person.cGPF3, &person.cGPF4, &person.cGPF5})
            textChars += std::size_t(text->size());
        table.AppendRecord(person);
    }
    table.EndUpdate();
    const double loadMs = loadTimer.nsecsElapsed() / 1e6;
    const std::size_t heapLoaded = HeapInUse() - heapBefore;
    const double textBytesPerRow = double(textChars * sizeof(char16_t)) / cRows;
    const double bytesPerRow = double(heapLoaded) / cRows;

    QElapsedTimer walkTimer;
    walkTimer.start();
    for (int i = 0; i < table.TotalRowCount(); ++i)
        table.SetBooleanAt(i, TPersonField::bGedruckt, (i % 7) == 0);
    const double walkMs = walkTimer.nsecsElapsed() / 1e6;

    int shown = 0;
    const double exactMs = MedianMs([&] {
        table.SetFilter(searchFields, QStringLiteral("müller"), false);
        shown = table.RowCount();
    });
    const int exactRows = shown;
    const double prefixMs = MedianMs([&] {
        table.SetFilter(searchFields, QStringLiteral("sch"), true);
        shown = table.RowCount();
    });
    const int prefixRows = shown;
    const double prefixUmlautMs = MedianMs([&] {
        table.SetFilter(searchFields, QStringLiteral("gebäude s"), true);
        shown = table.RowCount();
    });
    const int prefixUmlautRows = shown;
    const double missMs = MedianMs([&] {
        table.SetFilter(searchFields, QStringLiteral("niemand"), false);
        shown = table.RowCount();
    });
    const std::size_t heapFiltered = HeapInUse() - heapBefore;
    table.RemoveFilter();

    // Lookups in shuffled order and changed letter case, as RefreshPersonKey hands them in.
    std::vector<QString> keys;
    for (int i = 0; i < cRows; i += 10)
        keys.push_back(ExtUserID(int(random() % cRows)).toLower());
    keys.push_back(QStringLiteral("nicht-da"));
    long found = 0;
    const double findAllMs = MedianMs([&] {
        for (const QString &key : keys) {
            int count = 0;
            found += table.FindExtUserID(key, &count) >= 0 ? count : 0;
        }
    });
    const double findUs = findAllMs * 1000.0 / double(keys.size());

    out << "rows                          " << cRows << "\n"
        << "load (AppendRecord, suspended) " << loadMs << " ms\n"
        << "walk setting bGedruckt         " << walkMs << " ms\n"
        << "filter exact 'müller'          " << exactMs << " ms median (" << exactRows << " rows)\n"
        << "filter prefix 'sch*'           " << prefixMs << " ms median (" << prefixRows << " rows)\n"
        << "filter prefix 'gebäude s*'     " << prefixUmlautMs << " ms median (" << prefixUmlautRows << " rows)\n"
        << "filter exact, no hit           " << missMs << " ms median\n"
        << "find by ExtUserID              " << findUs << " us median per lookup (" << found / cRuns
        << " found per run)\n"
        << "heap per row, all              " << bytesPerRow << " bytes\n"
        << "text per row (UTF-16)          " << textBytesPerRow << " bytes\n"
        << "heap per row beyond text       " << bytesPerRow - textBytesPerRow << " bytes\n"
        << "same, with a filter in force   " << double(heapFiltered) / cRows - textBytesPerRow << " bytes\n";
    return 0;
}
