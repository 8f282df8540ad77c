// Loads 100,000 generated persons into tblPersonen and reports the median times of the search-box
// filter (exact and prefix over the eight search fields, on the table and through the session as the
// search box applies it), of the walk after a load (ROM-code map and printed marks), of the ExtUserID
// lookup, and the heap the table takes per row beyond the text itself.

#include "BenchReport.h"
#include "desk/IPersonView.h"
#include "desk/TPersonSession.h"
#include "persons/TPersonTable.h"
#include "persons/TPrintedList.h"

#include <QElapsedTimer>
#include <QTextStream>

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <functional>
#include <memory>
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

// One person in five has a medium (ROM code and key status), as in the SHIP simulator's staff; with
// AAllWithMedium every person has one.
TPersonRecord MakePerson(int AIndex, std::mt19937 &ARandom, bool AAllWithMedium = false)
{
    TPersonRecord r;
    r.cExtUserID = ExtUserID(AIndex);
    const bool medium = AAllWithMedium || ARandom() % 5 == 0;
    if (medium)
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
    r.iCurrentKeyStatus = medium ? static_cast<qint32>(ARandom() % 5 + 1) : 0;
    r.bCurrentKeyExists = r.iCurrentKeyStatus != 0;
    r.bBanned = ARandom() % 50 == 0;
    return r;
}

std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// What the first write to memory the process has not used yet costs, per MB (page faults).
double FreshMemoryMsPerMB()
{
    constexpr std::size_t cBytes = 32u << 20;
    void *block = mmap(nullptr, cBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return 0;
    QElapsedTimer timer;
    timer.start();
    for (std::size_t offset = 0; offset < cBytes; offset += 4096)
        static_cast<volatile char *>(block)[offset] = 1;
    const double ms = timer.nsecsElapsed() / 1e6;
    munmap(block, cBytes);
    return ms / 32.0;
}

double MedianMs(const std::function<void()> &AAction)
{
    return bench::MedianMs(cRuns, AAction);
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

    // The session as the main window drives it: the search box's text as typed, and the walk after a
    // load with a printed list of 5,000 IDs (every twentieth person, in another letter case).
    TPrintedList printed;
    for (int i = 0; i < 5000; ++i)
        printed.Toggle(ExtUserID(i * 20).toLower());
    TPlainPersonView view;
    TPersonSession session(table, printed, view, nullptr);
    const double sessionExactMs = MedianMs([&] {
        session.ApplySearchFilter(QStringLiteral(" Müller "));
        shown = table.RowCount();
    });
    const int sessionExactRows = shown;
    const double sessionPrefixMs = MedianMs([&] {
        session.ApplySearchFilter(QStringLiteral("sch*"));
        shown = table.RowCount();
    });
    const int sessionPrefixRows = shown;
    const double sessionIdPrefixMs = MedianMs([&] {
        session.ApplySearchFilter(QStringLiteral("p00012*"));
        shown = table.RowCount();
    });
    const int sessionIdPrefixRows = shown;
    // Repeated as LoadPersons runs it after every fill: the previous map is replaced. The first load of a
    // process finds no previous map, but its memory is fresh, which costs page faults; that case runs
    // separately on a trimmed heap.
    const double walkMs = MedianMs([&] { session.IndexLoadedPersons(); });
    std::vector<double> firstTimes;
    for (int run = 0; run < 11; ++run) {
        auto fresh = std::make_unique<TPersonSession>(table, printed, view, nullptr);
        QElapsedTimer timer;
        timer.start();
        fresh->IndexLoadedPersons();
        firstTimes.push_back(timer.nsecsElapsed() / 1e6);
        fresh.reset();
        malloc_trim(0); // the freed map leaves no heap work for the next run
    }
    std::nth_element(firstTimes.begin(), firstTimes.begin() + firstTimes.size() / 2, firstTimes.end());
    const double firstWalkMs = firstTimes[firstTimes.size() / 2];
    double allMediumWalkMs = 0;
    double textsMs = 0;
    double hashMs = 0;
    {
        // The worst case: every person has a medium, so the map holds 100,000 entries.
        TPersonTable allMedium;
        allMedium.BeginUpdate();
        for (int i = 0; i < cRows; ++i)
            allMedium.AppendRecord(MakePerson(i, random, true));
        allMedium.EndUpdate();
        TPersonSession allSession(allMedium, printed, view, nullptr);
        allMediumWalkMs = MedianMs([&] { allSession.IndexLoadedPersons(); });
        // What the ROM-code map's type costs by itself, in the same run: the 200,000 texts as QStrings, and a
        // QHash<QString, QString> filled from texts that already exist.
        std::vector<std::pair<QString, QString>> pairs;
        textsMs = MedianMs([&] {
            pairs.clear();
            pairs.reserve(cRows);
            for (int i = 0; i < cRows; ++i)
                pairs.emplace_back(allMedium.TextAt(i, TPersonField::cRomCode),
                                   allMedium.TextAt(i, TPersonField::cExtUserID));
        });
        QHash<QString, QString> map;
        hashMs = MedianMs([&] {
            QHash<QString, QString> filled;
            filled.reserve(cRows);
            for (const auto &pair : pairs)
                filled.insert(pair.first, pair.second);
            map.swap(filled);
        });
    }
    const double marksMs = MedianMs([&] { ApplyPrintedMarks(table, printed); });
    int marked = 0;
    for (int i = 0; i < table.TotalRowCount(); ++i)
        marked += table.Boolean(i, TPersonField::bGedruckt) ? 1 : 0;

    out << "rows " << cRows << ", text per row (UTF-16) " << textBytesPerRow << " bytes\n"
        << "table filter exact 'müller' " << exactRows << " rows, prefix 'sch' " << prefixRows
        << " rows, prefix 'gebäude s' " << prefixUmlautRows << " rows\n"
        << "session filter ' Müller ' " << sessionExactRows << " rows, 'sch*' " << sessionPrefixRows
        << " rows, 'p00012*' " << sessionIdPrefixRows << " rows\n"
        << "walk after load: " << session.oRomCodes.size() << " ROM codes, " << marked << " rows marked printed\n"
        << "ExtUserID lookups found " << found / cRuns << " per run of " << keys.size() << Qt::endl;

    bench::Info(QStringLiteral("person table: load 100k rows (AppendRecord)"), loadMs, QStringLiteral("ms"));
    bench::Info(QStringLiteral("person table: filter exact, no hit"), missMs, QStringLiteral("ms"));
    bench::Info(QStringLiteral("person table: filter exact 'müller'"), exactMs, QStringLiteral("ms"));
    bench::Info(QStringLiteral("person table: filter prefix 'sch'"), prefixMs, QStringLiteral("ms"));
    bench::Info(QStringLiteral("person table: filter prefix 'gebäude s'"), prefixUmlautMs, QStringLiteral("ms"));
    bench::Figure(QStringLiteral("search filter (session) exact 'Müller', 100k"), sessionExactMs, 20,
                  QStringLiteral("ms"));
    bench::Figure(QStringLiteral("search filter (session) prefix 'sch*', 100k"), sessionPrefixMs, 20,
                  QStringLiteral("ms"));
    bench::Figure(QStringLiteral("search filter (session) prefix 'p00012*', 100k"), sessionIdPrefixMs, 20,
                  QStringLiteral("ms"));
    bench::Figure(QStringLiteral("walk after load: ROM-code map + printed marks (5,000), 100k"), walkMs, 50,
                  QStringLiteral("ms"));
    bench::Info(QStringLiteral("walk after the first load, heap trimmed (all memory fresh)"), firstWalkMs,
                QStringLiteral("ms"));
    bench::Info(QStringLiteral("machine: first touch of fresh memory"), FreshMemoryMsPerMB(), QStringLiteral("ms/MB"));
    bench::Info(QStringLiteral("walk after reload, every person with a medium (100k ROM codes)"), allMediumWalkMs,
                QStringLiteral("ms"));
    bench::Info(QStringLiteral("walk after load: printed marks alone"), marksMs, QStringLiteral("ms"));
    bench::Info(QStringLiteral("walk floor: ROM code and ExtUserID of 100k rows as QString"), textsMs,
                QStringLiteral("ms"));
    bench::Info(QStringLiteral("walk floor: QHash<QString, QString> of 100k existing texts"), hashMs,
                QStringLiteral("ms"));
    bench::Figure(QStringLiteral("find by ExtUserID, 100k"), findUs, 10, QStringLiteral("us"));
    bench::Figure(QStringLiteral("person table: heap per person beyond text"), bytesPerRow - textBytesPerRow, 100,
                  QStringLiteral("bytes"));
    bench::Info(QStringLiteral("person table: heap per person beyond text, filter in force"),
                double(heapFiltered) / cRows - textBytesPerRow, QStringLiteral("bytes"));
    return 0;
}
