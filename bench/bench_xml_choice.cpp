// Compares pugixml and Qt's XML classes for reading SHIP answer documents: how fast each turns the
// bytes of a 75-user "SaltoDBUserList.Read" answer into a DOM, how fast the client-style walk over
// that DOM is, and what QXmlStreamReader (no DOM at all) costs as the lower bound for Qt.

#include "SaltoAnswerSample.h"

#include <QByteArray>
#include <QDomDocument>
#include <QString>
#include <QXmlStreamReader>

#include <pugixml.hpp>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kUsersPerPage = 75; // the page size the client asks the server for
constexpr int kRuns = 11;         // median of this many timed runs
constexpr double kTargetRunSeconds = 0.12;

// ---------------------------------------------------------------------------------------------
// What the client keeps of every user; all three readers must produce identical rows.

struct UserRow
{
    QString ExtUserID, Title, FirstName, LastName, GPF1, GPF2, GPF3, GPF4, GPF5, CurrentROMCode, UserActivation,
        UserExpiration;
    int CurrentKeyExists = 0, CurrentKeyStatus = 0, IsBanned = 0;
    bool operator==(const UserRow &) const = default;
};

struct TextField
{
    const char *Name;
    QString UserRow::*Member;
};
struct IntField
{
    const char *Name;
    int UserRow::*Member;
};

const TextField kTextFields[] = {
    {"ExtUserID", &UserRow::ExtUserID},           {"Title", &UserRow::Title},
    {"FirstName", &UserRow::FirstName},           {"LastName", &UserRow::LastName},
    {"GPF1", &UserRow::GPF1},                     {"GPF2", &UserRow::GPF2},
    {"GPF3", &UserRow::GPF3},                     {"GPF4", &UserRow::GPF4},
    {"GPF5", &UserRow::GPF5},                     {"CurrentROMCode", &UserRow::CurrentROMCode},
    {"UserActivation", &UserRow::UserActivation}, {"UserExpiration", &UserRow::UserExpiration}};
const IntField kIntFields[] = {{"CurrentKeyExists", &UserRow::CurrentKeyExists},
                               {"CurrentKeyStatus", &UserRow::CurrentKeyStatus},
                               {"IsBanned", &UserRow::IsBanned}};

// Integers go through QString like the client's reader does, so the conversion cost is the same
// for every library and only the XML access differs.
int ToInt(const QString &AText)
{
    return AText.trimmed().toInt();
}

// ---------------------------------------------------------------------------------------------
// pugixml

bool ParsePugi(const QByteArray &ABytes, pugi::xml_document &ADoc)
{
    return ADoc.load_buffer(ABytes.constData(), static_cast<size_t>(ABytes.size()));
}

void WalkPugi(const pugi::xml_document &ADoc, std::vector<UserRow> &ARows)
{
    const pugi::xml_node list = ADoc.child("RequestResponse").child("Params").child("SaltoDBUserList");
    for (const pugi::xml_node user : list.children("SaltoDBUser")) {
        UserRow &row = ARows.emplace_back();
        for (const TextField &field : kTextFields)
            row.*field.Member = QString::fromUtf8(user.child(field.Name).child_value());
        for (const IntField &field : kIntFields)
            row.*field.Member = ToInt(QString::fromUtf8(user.child(field.Name).child_value()));
    }
}

// ---------------------------------------------------------------------------------------------
// QDomDocument

// QDom looks elements up by QString; building the names once keeps that cost out of the walk.
struct DomNames
{
    std::vector<QString> Text, Int;
    DomNames()
    {
        for (const TextField &field : kTextFields)
            Text.push_back(QLatin1String(field.Name));
        for (const IntField &field : kIntFields)
            Int.push_back(QLatin1String(field.Name));
    }
};

bool ParseDom(const QByteArray &ABytes, QDomDocument &ADoc)
{
    return ADoc.setContent(ABytes);
}

void WalkDom(const QDomDocument &ADoc, std::vector<UserRow> &ARows)
{
    static const DomNames names;
    const QString userTag = QStringLiteral("SaltoDBUser");
    const QDomElement list = ADoc.documentElement()
                                 .firstChildElement(QStringLiteral("Params"))
                                 .firstChildElement(QStringLiteral("SaltoDBUserList"));
    for (QDomElement user = list.firstChildElement(userTag); !user.isNull(); user = user.nextSiblingElement(userTag)) {
        UserRow &row = ARows.emplace_back();
        for (std::size_t i = 0; i < std::size(kTextFields); ++i)
            row.*kTextFields[i].Member = user.firstChildElement(names.Text[i]).text();
        for (std::size_t i = 0; i < std::size(kIntFields); ++i)
            row.*kIntFields[i].Member = ToInt(user.firstChildElement(names.Int[i]).text());
    }
}

// ---------------------------------------------------------------------------------------------
// QXmlStreamReader: one forward pass, no tree; the fastest any Qt-only reader can be.

void ReadStreamUser(QXmlStreamReader &AReader, UserRow &ARow)
{
    while (AReader.readNextStartElement()) {
        const QStringView name = AReader.name();
        bool used = false;
        for (const TextField &field : kTextFields) {
            if (name == QLatin1String(field.Name)) {
                ARow.*field.Member = AReader.readElementText();
                used = true;
                break;
            }
        }
        for (std::size_t i = 0; !used && i < std::size(kIntFields); ++i) {
            if (name == QLatin1String(kIntFields[i].Name)) {
                ARow.*kIntFields[i].Member = ToInt(AReader.readElementText());
                used = true;
            }
        }
        if (!used)
            AReader.skipCurrentElement();
    }
}

bool WalkStream(const QByteArray &ABytes, std::vector<UserRow> &ARows)
{
    QXmlStreamReader reader(ABytes);
    // Descend RequestResponse > Params > SaltoDBUserList, skipping siblings such as RequestName.
    const QLatin1String path[] = {QLatin1String("RequestResponse"), QLatin1String("Params"),
                                  QLatin1String("SaltoDBUserList")};
    for (const QLatin1String &step : path) {
        bool found = false;
        while (!found && reader.readNextStartElement()) {
            if (reader.name() == step)
                found = true;
            else
                reader.skipCurrentElement();
        }
        if (!found)
            return false;
    }
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("SaltoDBUser"))
            ReadStreamUser(reader, ARows.emplace_back());
        else
            reader.skipCurrentElement();
    }
    return !reader.hasError();
}

// ---------------------------------------------------------------------------------------------
// Timing harness: calibrate the repetitions so one run lasts ~kTargetRunSeconds, then take the
// median over kRuns runs. The cases take turns run by run, so a burst of other load on the machine
// hits all of them alike instead of skewing one case; the median drops such runs anyway.

using Clock = std::chrono::steady_clock;

struct Timing
{
    double MedianSeconds = 0; // per document
    double MinSeconds = 0;
    double MaxSeconds = 0;
};

struct Case
{
    const char *Library;
    const char *Work;
    std::function<void()> Body;
};

double SecondsPerCall(const std::function<void()> &ABody, int ACalls)
{
    const auto start = Clock::now();
    for (int i = 0; i < ACalls; ++i)
        ABody();
    return std::chrono::duration<double>(Clock::now() - start).count() / ACalls;
}

std::vector<Timing> MeasureInTurns(const std::vector<Case> &ACases)
{
    std::vector<int> calls;
    for (const Case &c : ACases) {
        const double single = SecondsPerCall(c.Body, 3); // also warms caches and the allocator
        calls.push_back(std::max(1, static_cast<int>(kTargetRunSeconds / single)));
    }
    std::vector<std::vector<double>> runs(ACases.size());
    for (int r = 0; r < kRuns; ++r)
        for (std::size_t i = 0; i < ACases.size(); ++i)
            runs[i].push_back(SecondsPerCall(ACases[i].Body, calls[i]));
    std::vector<Timing> timings;
    for (std::vector<double> &caseRuns : runs) {
        std::sort(caseRuns.begin(), caseRuns.end());
        timings.push_back({caseRuns[caseRuns.size() / 2], caseRuns.front(), caseRuns.back()});
    }
    return timings;
}

// ---------------------------------------------------------------------------------------------
// Memory: heap in use after the parse while the DOM is alive (glibc's own accounting, so both
// libraries are measured the same way, malloc overhead included), and pugixml's peak through
// its allocator hooks.

std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

template <typename Parse> std::size_t RetainedHeap(Parse AParse)
{
    const std::size_t before = HeapInUse();
    auto keepAlive = AParse();
    const std::size_t after = HeapInUse();
    return after > before ? after - before : 0;
}

namespace pugi_counting {
std::size_t Current = 0;
std::size_t Peak = 0;
constexpr std::size_t kHeader = alignof(std::max_align_t); // keeps the returned block aligned

void *Allocate(size_t ASize)
{
    auto *block = static_cast<unsigned char *>(std::malloc(ASize + kHeader));
    if (!block)
        return nullptr;
    *reinterpret_cast<std::size_t *>(block) = ASize;
    Current += ASize;
    Peak = std::max(Peak, Current);
    return block + kHeader;
}

void Deallocate(void *APointer)
{
    if (!APointer)
        return;
    auto *block = static_cast<unsigned char *>(APointer) - kHeader;
    Current -= *reinterpret_cast<std::size_t *>(block);
    std::free(block);
}
} // namespace pugi_counting

std::size_t PugiPeakBytes(const QByteArray &ABytes)
{
    // The hooks are global; every block allocated with them is freed before the defaults return.
    const auto defaultAllocate = pugi::get_memory_allocation_function();
    const auto defaultDeallocate = pugi::get_memory_deallocation_function();
    pugi::set_memory_management_functions(pugi_counting::Allocate, pugi_counting::Deallocate);
    pugi_counting::Current = pugi_counting::Peak = 0;
    {
        pugi::xml_document doc;
        ParsePugi(ABytes, doc);
    }
    pugi::set_memory_management_functions(defaultAllocate, defaultDeallocate);
    return pugi_counting::Peak;
}

// ---------------------------------------------------------------------------------------------
// Report

struct Row
{
    const char *Library;
    const char *Work;
    Timing Time;
    std::size_t HeapBytes = 0; // 0: not measured
};

void PrintTable(const std::vector<Row> &ARows, qsizetype ADocBytes)
{
    // Ratios compare like with like: parse against pugixml's parse, parse+walk against pugixml's parse+walk.
    const double pugiParse = ARows[0].Time.MedianSeconds;
    const double pugiWalk = ARows[1].Time.MedianSeconds;
    std::printf("%-17s %-13s %10s %17s %9s %8s %9s %9s\n", "library", "work", "median us", "min..max us",
                "docs/s", "MB/s", "users/s", "x pugi");
    for (const Row &row : ARows) {
        const double t = row.Time.MedianSeconds;
        char spread[32];
        std::snprintf(spread, sizeof spread, "%.0f..%.0f", row.Time.MinSeconds * 1e6, row.Time.MaxSeconds * 1e6);
        std::printf("%-17s %-13s %10.1f %17s %9.0f %8.1f %9.0f %9.1f\n", row.Library, row.Work, t * 1e6, spread,
                    1.0 / t, ADocBytes / t / 1e6, kUsersPerPage / t,
                    t / (std::strcmp(row.Work, "parse") == 0 ? pugiParse : pugiWalk));
    }
}

void PrintMemory(const std::vector<Row> &ARows, std::size_t APugiPeak, qsizetype ADocBytes)
{
    std::printf("\nheap held by the parsed DOM (glibc mallinfo2, document %lld bytes):\n",
                static_cast<long long>(ADocBytes));
    for (const Row &row : ARows)
        if (row.HeapBytes)
            std::printf("  %-17s %9zu bytes  (%.1f x document)\n", row.Library, row.HeapBytes,
                        static_cast<double>(row.HeapBytes) / ADocBytes);
    std::printf("  pugixml peak while parsing (allocator hooks): %zu bytes\n", APugiPeak);
}

} // namespace

int main()
{
    const QByteArray answer = BuildUserListAnswer(kUsersPerPage);

    // The three readers must agree before their timings mean anything.
    std::vector<UserRow> pugiRows, domRows, streamRows;
    {
        pugi::xml_document pdoc;
        QDomDocument ddoc;
        if (!ParsePugi(answer, pdoc) || !ParseDom(answer, ddoc) || !WalkStream(answer, streamRows)) {
            std::fprintf(stderr, "sample answer does not parse\n");
            return 1;
        }
        WalkPugi(pdoc, pugiRows);
        WalkDom(ddoc, domRows);
    }
    const bool umlautsDecoded = std::any_of(pugiRows.begin(), pugiRows.end(), [](const UserRow &r) {
        return r.LastName.contains(QChar(0x00FC)) || r.LastName.contains(QChar(0x00DF)); // ü, ß
    });
    if (pugiRows.size() != kUsersPerPage || pugiRows != domRows || pugiRows != streamRows || !umlautsDecoded) {
        std::fprintf(stderr, "readers disagree: pugixml %zu, QDom %zu, stream %zu users\n", pugiRows.size(),
                     domRows.size(), streamRows.size());
        return 1;
    }

    // Each call builds and destroys a fresh document: the client parses one answer per request.
    std::size_t sink = 0; // results feed this so the compiler cannot drop the work
    std::vector<UserRow> rows;
    rows.reserve(kUsersPerPage);
    const std::vector<Case> cases = {
        {"pugixml", "parse",
         [&] {
             pugi::xml_document doc;
             sink += ParsePugi(answer, doc);
         }},
        {"pugixml", "parse+walk",
         [&] {
             pugi::xml_document doc;
             ParsePugi(answer, doc);
             rows.clear();
             WalkPugi(doc, rows);
             sink += rows.size();
         }},
        {"QDomDocument", "parse",
         [&] {
             QDomDocument doc;
             sink += ParseDom(answer, doc);
         }},
        {"QDomDocument", "parse+walk",
         [&] {
             QDomDocument doc;
             ParseDom(answer, doc);
             rows.clear();
             WalkDom(doc, rows);
             sink += rows.size();
         }},
        {"QXmlStreamReader", "parse+walk",
         [&] {
             rows.clear();
             WalkStream(answer, rows);
             sink += rows.size();
         }},
    };
    const std::vector<Timing> timings = MeasureInTurns(cases);
    std::vector<Row> table;
    for (std::size_t i = 0; i < cases.size(); ++i)
        table.push_back({cases[i].Library, cases[i].Work, timings[i]});

    table[0].HeapBytes = RetainedHeap([&] {
        auto doc = std::make_unique<pugi::xml_document>();
        ParsePugi(answer, *doc);
        return doc;
    });
    table[2].HeapBytes = RetainedHeap([&] {
        auto doc = std::make_unique<QDomDocument>();
        ParseDom(answer, *doc);
        return doc;
    });
    const std::size_t pugiPeak = PugiPeakBytes(answer);

    std::printf("SaltoDBUserList.Read answer: %d users, %lld bytes (UTF-8 with BOM, CRLF); "
                "median of %d runs, each ~%.2f s\n\n",
                kUsersPerPage, static_cast<long long>(answer.size()), kRuns, kTargetRunSeconds);
    PrintTable(table, answer.size());
    PrintMemory(table, pugiPeak, answer.size());
    return sink > 0 ? 0 : 1;
}
