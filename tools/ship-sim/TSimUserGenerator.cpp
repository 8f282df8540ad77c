/*
 * Invents user records that depend only on a person's number, the requested ID form and the choice
 * of script. Generate calls MakeUser for the numbers 1 to ACount, and MakeUser fills one record
 * with values picked from the shared, read-only tables. Each person has a random sequence of their
 * own, seeded from the number, and the order of the draws decides the values, so a draw added or
 * removed in the middle changes what comes after it. Names from abroad and Space IDs use separate
 * sequences, which keeps them from disturbing the main one.
 */
#include "TSimUserGenerator.h"

#include <QStringList>

#include <algorithm>

namespace {

// splitmix64: portable and fully determined by the seed, unlike the standard distributions.
class TRandom {
public:
    explicit TRandom(quint64 ASeed) : FState(ASeed) {}
    // Advances the state and returns a scrambled copy of it. Unsigned arithmetic wraps at 64 bits,
    // and the result relies on that.
    quint64 Next()
    {
        quint64 z = (FState += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to ALimit - 1 and uses one draw. ALimit must be above 0, because it is the divisor.
    int Below(int ALimit) { return int(Next() % quint64(ALimit)); }
    // Below(100) gives 0 to 99, so 25 is met by the 25 values 0 to 24, 0 by none and 100 by all of
    // them.
    bool Percent(int AChance) { return Below(100) < AChance; }
    // Uses exactly one draw whatever the length of the list, so a longer table changes the picks
    // from that table but not the draws that follow. The list must not be empty, and the result
    // refers into it, so the list has to outlive the result.
    template <typename T> const T &Pick(const QList<T> &AList) { return AList.at(Below(int(AList.size()))); }

private:
    quint64 FState;
};

// The tables are built once; users share their strings (implicit sharing keeps 100,000 users small).
struct TTables {
    // The German first and last names stay within ISO-8859-1 (ü, ß, ë and the like), so they need
    // no second spelling as the names from abroad do.
    QStringList FirstNames{
        QStringLiteral("Jürgen"),  QStringLiteral("Jörg"),   QStringLiteral("Björn"),   QStringLiteral("Günter"),
        QStringLiteral("Käthe"),   QStringLiteral("Bärbel"), QStringLiteral("Sönke"),   QStringLiteral("Hans-Jürgen"),
        QStringLiteral("Özlem"),   QStringLiteral("Anna"),   QStringLiteral("Thomas"),  QStringLiteral("Maria"),
        QStringLiteral("Michael"), QStringLiteral("Sabine"), QStringLiteral("Stefan"),  QStringLiteral("Ursula"),
        QStringLiteral("Klaus"),   QStringLiteral("Petra"),  QStringLiteral("Andreas"), QStringLiteral("Monika"),
        QStringLiteral("Frank"),   QStringLiteral("Gisela"), QStringLiteral("Uwe"),     QStringLiteral("Renate"),
        QStringLiteral("Lukas"),   QStringLiteral("Lena"),   QStringLiteral("Zoë"),     QStringLiteral("Dieter")};
    QStringList LastNames{QStringLiteral("Müller"),     QStringLiteral("Schmidt"),  QStringLiteral("Schneider"),
                          QStringLiteral("Fischer"),    QStringLiteral("Weber"),    QStringLiteral("Meyer"),
                          QStringLiteral("Wagner"),     QStringLiteral("Becker"),   QStringLiteral("Schulz"),
                          QStringLiteral("Hoffmann"),   QStringLiteral("Schäfer"),  QStringLiteral("Koch"),
                          QStringLiteral("Bauer"),      QStringLiteral("Richter"),  QStringLiteral("Klein"),
                          QStringLiteral("Wolf"),       QStringLiteral("Schröder"), QStringLiteral("Neumann"),
                          QStringLiteral("Krüger"),     QStringLiteral("Köhler"),   QStringLiteral("Weiß"),
                          QStringLiteral("Groß"),       QStringLiteral("Strauß"),   QStringLiteral("Böhm"),
                          QStringLiteral("Jäger"),      QStringLiteral("Fröhlich"), QStringLiteral("Süßmuth"),
                          QStringLiteral("Öztürk"),     QStringLiteral("Nußbaum"),  QStringLiteral("Lange"),
                          QStringLiteral("Zimmermann"), QStringLiteral("Hartmann")};
    QStringList Titles{QStringLiteral("Dr."), QStringLiteral("Prof. Dr."), QStringLiteral("Dipl.-Ing."),
                       QStringLiteral("Dr. med."), QStringLiteral("Mag.")};
    QStringList Departments{QStringLiteral("Einkauf"),     QStringLiteral("Vertrieb"),
                            QStringLiteral("Personal"),    QStringLiteral("Qualitätssicherung"),
                            QStringLiteral("Fertigung"),   QStringLiteral("Geschäftsführung"),
                            QStringLiteral("Außendienst"), QStringLiteral("Forschung & Entwicklung"),
                            QStringLiteral("Logistik"),    QStringLiteral("IT-Betrieb"),
                            QStringLiteral("Empfang"),     QStringLiteral("Buchhaltung")};
    QStringList CostCentres;
    QStringList Sites{QStringLiteral("Werk Nord"),          QStringLiteral("Werk Süd"),
                      QStringLiteral("Verwaltung, Haus A"), QStringLiteral("Lager Großenhain"),
                      QStringLiteral("Außenstelle Köln"),   QStringLiteral("Zentrale München")};
    QStringList Contracts{QStringLiteral("Festangestellt"), QStringLiteral("Befristet"),
                          QStringLiteral("Praktikum"),      QStringLiteral("Werkstudent"),
                          QStringLiteral("Leiharbeit"),     QStringLiteral("Externer Dienstleister")};
    // The latest activation, 2025-02-01, lies before the earliest expiration, 2025-03-31, so
    // MakeUser can draw the two independently and still get a valid span. New entries have to keep
    // this gap.
    QStringList Activations{QStringLiteral("2018-01-01T00:00:00"), QStringLiteral("2019-04-01T00:00:00"),
                            QStringLiteral("2020-09-15T07:30:00"), QStringLiteral("2021-01-01T00:00:00"),
                            QStringLiteral("2022-03-01T00:00:00"), QStringLiteral("2023-08-01T06:00:00"),
                            QStringLiteral("2024-01-02T00:00:00"), QStringLiteral("2025-02-01T00:00:00")};
    // SALTO writes the end of a day as T24:00:00; the client must cope with it.
    QStringList Expirations{QStringLiteral("2030-12-31T23:59:59"), QStringLiteral("2030-12-31T23:59:59"),
                            QStringLiteral("2026-06-30T24:00:00"), QStringLiteral("2027-12-31T24:00:00"),
                            QStringLiteral("2025-03-31T24:00:00"), QStringLiteral("2029-09-30T23:59:59")};
    // Filled in the constructor, as are CostCentres, Zones and Groups; Pick needs them to hold at
    // least one entry.
    QStringList Doors;
    QStringList Zones;
    QStringList Groups;
    QString Empty;
    QString UsePeriodStart = QStringLiteral("2024-01-01T00:00:00");
    QString UsePeriodEnd = QStringLiteral("2026-12-31T24:00:00");

    TTables()
    {
        // Gives KST 4100 to KST 4330 in steps of 10.
        for (int i = 0; i < 24; ++i)
            CostCentres.append(QStringLiteral("KST %1").arg(4100 + i * 10));
        // The padding to three digits gives D001 to D012; zones and groups below are padded to
        // two, as in Z01 and G06.
        for (int i = 1; i <= 12; ++i)
            Doors.append(QStringLiteral("D%1").arg(i, 3, 10, QLatin1Char('0')));
        for (int i = 1; i <= 4; ++i)
            Zones.append(QStringLiteral("Z%1").arg(i, 2, 10, QLatin1Char('0')));
        for (int i = 1; i <= 6; ++i)
            Groups.append(QStringLiteral("G%1").arg(i, 2, 10, QLatin1Char('0')));
    }
};

// A name as the person writes it and as it reaches a system limited to ISO-8859-1.
struct TForeignName {
    QString Own;
    QString Latin1;
};

// Colleagues from abroad: first and last names of one language go together.
struct TForeignNames {
    QList<TForeignName> FirstNames;
    QList<TForeignName> LastNames;
};

const QList<TForeignNames> &ForeignNames()
{
    // Only letters outside ISO-8859-1 are replaced in the second spelling: "Jiří" becomes "Jirí"
    // and keeps its í, and "Wróbel" stays as it is. Greek and Cyrillic names are transliterated
    // completely. Each language needs at least one first and one last name, because
    // ChooseForeignName picks from both lists.
    static const QList<TForeignNames> names{
        {{{QStringLiteral("Łukasz"), QStringLiteral("Lukasz")},
          {QStringLiteral("Małgorzata"), QStringLiteral("Malgorzata")},
          {QStringLiteral("Wojciech"), QStringLiteral("Wojciech")}},
         {{QStringLiteral("Wiśniewski"), QStringLiteral("Wisniewski")},
          {QStringLiteral("Łukaszewicz"), QStringLiteral("Lukaszewicz")},
          {QStringLiteral("Wróbel"), QStringLiteral("Wróbel")}}},
        {{{QStringLiteral("Jiří"), QStringLiteral("Jirí")},
          {QStringLiteral("Tomáš"), QStringLiteral("Tomás")},
          {QStringLiteral("Kateřina"), QStringLiteral("Katerina")}},
         {{QStringLiteral("Dvořák"), QStringLiteral("Dvorák")},
          {QStringLiteral("Novotný"), QStringLiteral("Novotný")},
          {QStringLiteral("Procházková"), QStringLiteral("Procházková")}}},
        {{{QStringLiteral("Ayşe"), QStringLiteral("Ayse")},
          {QStringLiteral("Ömer"), QStringLiteral("Ömer")},
          {QStringLiteral("Yiğit"), QStringLiteral("Yigit")}},
         {{QStringLiteral("Şahin"), QStringLiteral("Sahin")},
          {QStringLiteral("Yılmaz"), QStringLiteral("Yilmaz")},
          {QStringLiteral("Doğan"), QStringLiteral("Dogan")}}},
        {{{QStringLiteral("Γιώργος"), QStringLiteral("Giorgos")},
          {QStringLiteral("Ελένη"), QStringLiteral("Eleni")},
          {QStringLiteral("Δημήτρης"), QStringLiteral("Dimitris")}},
         {{QStringLiteral("Παπαδόπουλος"), QStringLiteral("Papadopoulos")},
          {QStringLiteral("Οικονόμου"), QStringLiteral("Oikonomou")},
          {QStringLiteral("Γεωργίου"), QStringLiteral("Georgiou")}}},
        {{{QStringLiteral("Иван"), QStringLiteral("Ivan")},
          {QStringLiteral("Светлана"), QStringLiteral("Svetlana")},
          {QStringLiteral("Дмитрий"), QStringLiteral("Dmitrij")}},
         {{QStringLiteral("Иванов"), QStringLiteral("Ivanov")},
          {QStringLiteral("Смирнова"), QStringLiteral("Smirnova")},
          {QStringLiteral("Кузнецов"), QStringLiteral("Kuznecov")}}}};
    return names;
}

// The first hundred persons keep their German names: tests and the manuals know them by name.
constexpr int cFirstForeignPerson = 101;
// Applies from cFirstForeignPerson on, so 1,000 users contain about 90 such persons: a tenth of
// the 900 after the first hundred.
constexpr int cForeignPercent = 10;

// Built on the first call and kept until the program ends, so references that Pick returns into
// these lists stay valid.
const TTables &Tables()
{
    static const TTables tables;
    return tables;
}

// Keeps the lowest ADigits hex digits of the value and pads with zeros: 0x1AB with 2 digits is
// masked with 0xFF and gives "AB". ADigits must stay below 16, since a shift by 64 bits is
// undefined.
QString HexDigits(quint64 AValue, int ADigits)
{
    return QStringLiteral("%1")
        .arg(AValue & ((quint64(1) << (4 * ADigits)) - 1), ADigits, 16, QLatin1Char('0'))
        .toUpper();
}

// Returns the period and sets the matching flag together, so that a flag of 1 comes with dates and
// a flag of 0 with an empty period. It uses one draw either way.
TSimPeriod UsePeriodOf(TRandom &ARandom, qint32 &AUsePeriod)
{
    const TTables &t = Tables();
    AUsePeriod = ARandom.Percent(25) ? 1 : 0;
    return AUsePeriod ? TSimPeriod{t.UsePeriodStart, t.UsePeriodEnd} : TSimPeriod{};
}

// Draws of their own, so that the name and ID choices leave every other value of a person as it was.
void ChooseForeignName(int ANumber, bool AAnyScript, TSimUser &AUser)
{
    TRandom random(quint64(ANumber) * 0xD1B54A32D192ED03ULL + 0x8BB84B93962EACC9ULL);
    // The number is tested first, so the early persons return without a draw. Returning here keeps
    // the German name that MakeUser has already set.
    if (ANumber < cFirstForeignPerson || !random.Percent(cForeignPercent))
        return;
    // First and last name come from the same language entry. The script plays no part in the
    // draws, so a person has the same name in both spellings, such as "Łukasz" or "Lukasz".
    const TForeignNames &language = random.Pick(ForeignNames());
    const TForeignName &first = random.Pick(language.FirstNames);
    const TForeignName &last = random.Pick(language.LastNames);
    AUser.Text(TSimUser::cFirstName) = AAnyScript ? first.Own : first.Latin1;
    AUser.Text(TSimUser::cLastName) = AAnyScript ? last.Own : last.Latin1;
}

QString SpaceId(int ANumber)
{
    TRandom random(quint64(ANumber) * 0x94D049BB133111EBULL + 0x2545F4914F6CDD1DULL);
    const quint64 high = random.Next();
    const quint64 low = random.Next();
    // Two 64-bit draws make the 32 digits, cut into four groups of 8 because HexDigits cannot
    // deliver 16 at once.
    return HexDigits(high >> 32, 8) + HexDigits(high, 8) + HexDigits(low >> 32, 8) + HexDigits(low, 8);
}

TSimUser MakeUser(int ANumber, int AIdDigits, const TSimGeneration &AHow)
{
    const TTables &t = Tables();
    // The seed comes from the number alone, neither from the count nor from the user before, so
    // users can be made in any order.
    TRandom random(quint64(ANumber) * 0x2545F4914F6CDD1DULL);
    TSimUser user;
    // Neither form draws from random, so changing the ID form leaves the rest of the person as it
    // is. With 6 digits, person 42 becomes P000042.
    user.Text(TSimUser::cExtUserID) = AHow.Ids == TSimIdForm::Space
                                          ? SpaceId(ANumber)
                                          : QStringLiteral("P%1").arg(ANumber, AIdDigits, 10, QLatin1Char('0'));
    // The title is drawn only when the chance is met, so persons with a title use one draw more
    // than those without.
    user.Text(TSimUser::cTitle) = random.Percent(12) ? random.Pick(t.Titles) : t.Empty;
    user.Text(TSimUser::cFirstName) = random.Pick(t.FirstNames);
    user.Text(TSimUser::cLastName) = random.Pick(t.LastNames);
    // Has to follow the two picks above, which would otherwise overwrite the foreign name. Those
    // picks are made for everyone, so the later draws stay in step.
    ChooseForeignName(ANumber, AHow.bAnyScript, user);
    // SimElementIndex finds an element by its name and gives a negative result for an unknown one,
    // so these names must match the element table letter by letter.
    user.Integer(SimElementIndex("AuditOpenings")) = 1;
    user.Integer(SimElementIndex("CalendarID")) = 1;
    user.Integer(SimElementIndex("UseAntipassback")) = random.Percent(5) ? 1 : 0;
    user.Text(TSimUser::cGPF1) = random.Pick(t.Departments);
    // cGPF1 is an index, and + 1 to + 4 address the elements right behind it, so these must stay
    // text elements in this order.
    user.Text(TSimUser::cGPF1 + 1) = random.Pick(t.CostCentres);
    user.Text(TSimUser::cGPF1 + 2) = random.Pick(t.Sites);
    user.Text(TSimUser::cGPF1 + 3) = QString::number(100000 + ANumber);
    user.Text(TSimUser::cGPF1 + 4) = random.Pick(t.Contracts);
    user.Text(TSimUser::cUserActivation) = random.Pick(t.Activations);
    user.Text(TSimUser::cUserExpiration) = random.Pick(t.Expirations);
    user.Integer(TSimUser::cUserExpirationEnabled) = 1;
    user.Integer(SimElementIndex("KeyRevalidation.UpdatePeriod")) = 30;
    // The key needs the activation and expiration set above, because its period takes over both.
    // The 12 hex digits after "04" are 6 bytes, which completes the 7; the status lies between 1
    // and 5.
    if (random.Percent(20)) {
        // A 7-byte Mifare UID; NXP cards start with 04.
        user.Text(TSimUser::cCurrentROMCode) = QStringLiteral("04") + HexDigits(random.Next(), 12);
        user.Integer(TSimUser::cCurrentKeyExists) = 1;
        user.Integer(TSimUser::cCurrentKeyStatus) = 1 + random.Below(5);
        user.KeyPeriod = {user.Text(TSimUser::cUserActivation), user.Text(TSimUser::cUserExpiration)};
    }
    user.Integer(TSimUser::cIsBanned) = random.Percent(3) ? 1 : 0;
    user.Integer(SimElementIndex("KeyIsCancellableThroughBlacklist")) = 1;
    user.Integer(SimElementIndex("LocationFunctionTimezoneTableID")) = 1;
    if (random.Percent(30))
        user.Text(SimElementIndex("PhoneNumber")) = QStringLiteral("+49 30 %1").arg(2000000 + random.Below(8000000));
    if (random.Percent(10))
        user.AuthorizationCodes.append(QStringLiteral("A%1").arg(ANumber, 6, 10, QLatin1Char('0')));
    // Gives 0 to 3 doors. Each is picked independently, so the same door can turn up twice in one
    // user; the groups below, 0 to 2 of them, work the same way.
    const int doors = random.Below(4);
    for (int i = 0; i < doors; ++i) {
        TSimPermission door{random.Pick(t.Doors), 1, 0, {}};
        door.Period = UsePeriodOf(random, door.iUsePeriod);
        user.Doors.append(door);
    }
    if (random.Percent(40)) {
        TSimPermission zone{random.Pick(t.Zones), 1, 0, {}};
        zone.Period = UsePeriodOf(random, zone.iUsePeriod);
        user.Zones.append(zone);
    }
    const int groups = random.Below(3);
    for (int i = 0; i < groups; ++i) {
        TSimMembership group{random.Pick(t.Groups), 0, {}};
        group.Period = UsePeriodOf(random, group.iUsePeriod);
        user.Groups.append(group);
    }
    return user;
}

} // namespace

std::vector<TSimUser> TSimUserGenerator::Generate(int ACount, const TSimGeneration &AHow)
{
    // One width for the whole set keeps text order equal to number order. Up to 999,999 users it
    // is 6 digits; 1,000,000 users need 7, and the first is then P0000001.
    const int digits = qMax(6, int(QString::number(ACount).size()));
    std::vector<TSimUser> users;
    // A negative count would turn into a huge size in the cast. With 0 or less the loop does not
    // run and the result is empty.
    users.reserve(std::size_t(qMax(0, ACount)));
    for (int number = 1; number <= ACount; ++number)
        users.push_back(MakeUser(number, digits, AHow));
    // Numbered IDs are already in order when they are made; Space IDs follow from scrambled
    // numbers and have to be sorted afterwards.
    if (AHow.Ids == TSimIdForm::Space)
        std::sort(users.begin(), users.end(),
                  [](const TSimUser &A, const TSimUser &B) { return A.ExtUserID() < B.ExtUserID(); });
    return users;
}
