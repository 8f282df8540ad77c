/*
 * Rebuilds the three SALTO tables and fills them from a set of simulator users, all in one
 * transaction that is rolled back unless the commit succeeds. Seed creates the tables, prepares
 * the inserts, writes the few rows of type 0 and then the persons in batches. Rendering the photos
 * is the slow part, so it runs on other threads one batch ahead, while the database is used from
 * the calling thread alone. PhotoAt decides from the position whether a user gets a photo, and
 * both the rendering and the inserting ask it, so the two must agree on positions.
 */
#include "TSaltoDbSeeder.h"

#include "TPortraitRenderer.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <array>
#include <future>
#include <thread>
#include <vector>

namespace {

// A row written with type 0. Dummy1 is the sole Dummy field it fills; Seed leaves Dummy2 to Dummy5
// NULL.
struct TOtherRow {
    QString FirstName;
    QString LastName;
    QString Dummy1;
    bool bPhoto;
};

// Names that also occur among the persons, so a search that forgets the type filter finds them.
const std::array<TOtherRow, TSaltoDbSeeder::cOtherRows> &OtherRows()
{
    // The array size is tied to cOtherRows: a fourth row does not compile until the constant is
    // raised, and raising the constant alone leaves a blank entry at the end. Either change also
    // moves the id of the first person, now 4.
    static const std::array<TOtherRow, TSaltoDbSeeder::cOtherRows> rows{{
        {QStringLiteral("Thomas"), QStringLiteral("Müller"), QStringLiteral("Ausgeschieden"), true},
        {QStringLiteral("Anna"), QStringLiteral("Schmidt"), QStringLiteral("Ausgeschieden"), false},
        {QStringLiteral("Jürgen"), QStringLiteral("Weiß"), QStringLiteral("Besucherkarte"), false},
    }};
    return rows;
}

// For statements without bound values. The SQL goes into the error because CreateTables runs
// several in a row; AError stays untouched on success.
bool Exec(QSqlQuery &AQuery, const QString &ASql, QString &AError)
{
    if (AQuery.exec(ASql))
        return true;
    AError = QStringLiteral("%1: %2").arg(ASql, AQuery.lastError().text());
    return false;
}

bool CreateTables(QSqlDatabase &ADb, QString &AError)
{
    const bool postgres = ADb.driverName() == QStringLiteral("QPSQL");
    // PostgreSQL has no blob type; bytea is its type for binary data.
    const QString blob = postgres ? QStringLiteral("bytea") : QStringLiteral("blob");
    // Unquoted names: PostgreSQL folds them to lower case, and unquoted queries find them on every engine.
    const QStringList statements{
        QStringLiteral("drop table if exists tb_Users_Picture"),
        QStringLiteral("drop table if exists tb_Users_Ext"),
        QStringLiteral("drop table if exists tb_Users"),
        // The Dummy fields of the rows of type 0 stay NULL: readers must cope with both NULL and ''.
        QStringLiteral("create table tb_Users (id_user integer not null primary key, type integer not null, "
                       "name varchar(256) not null, Dummy1 %1, Dummy2 %1, Dummy3 %1, Dummy4 %1, Dummy5 %1)")
            .arg(QStringLiteral("varchar(256) null")),
        QStringLiteral("create table tb_Users_Ext (id_user integer not null primary key "
                       "references tb_Users (id_user), ExtID varchar(64) not null)"),
        // Not unique: SALTO may keep a former user's ExtID on a row that is no longer a person.
        QStringLiteral("create index ix_Users_Ext_ExtID on tb_Users_Ext (ExtID)"),
        QStringLiteral("create table tb_Users_Picture (id_user integer not null primary key "
                       "references tb_Users (id_user), Picture %1 not null)")
            .arg(blob),
    };
    QSqlQuery query(ADb);
    // Order matters: tb_Users_Ext and tb_Users_Picture reference tb_Users, so they are dropped
    // before it and created after it.
    for (const QString &sql : statements) {
        if (!Exec(query, sql, AError))
            return false;
    }
    return true;
}

// The three prepared inserts of one user.
class TInserter {
public:
    explicit TInserter(QSqlDatabase &ADb) : FUser(ADb), FExt(ADb), FPicture(ADb) {}

    // Needs the tables to exist, so Seed calls it after CreateTables. The && chain stops at the
    // first statement that fails.
    bool Prepare(QString &AError)
    {
        if (FUser.prepare(QStringLiteral("insert into tb_Users (id_user, type, name, Dummy1, Dummy2, Dummy3, "
                                         "Dummy4, Dummy5) values (?, ?, ?, ?, ?, ?, ?, ?)")) &&
            FExt.prepare(QStringLiteral("insert into tb_Users_Ext (id_user, ExtID) values (?, ?)")) &&
            FPicture.prepare(QStringLiteral("insert into tb_Users_Picture (id_user, Picture) values (?, ?)")))
            return true;
        AError = QStringLiteral("prepare: %1 %2 %3")
                     .arg(FUser.lastError().text(), FExt.lastError().text(), FPicture.lastError().text());
        return false;
    }

    // Writes one user as two or three rows, tb_Users first because the other two reference its
    // id_user. A failure midway leaves the earlier rows in place, so the caller must roll back.
    bool Insert(int AId, int AType, const QString &AName, const std::array<QString, 5> &ADummies, const QString &AExtID,
                const QByteArray &APicture, QString &AError)
    {
        FUser.bindValue(0, AId);
        FUser.bindValue(1, AType);
        FUser.bindValue(2, AName);
        for (int i = 0; i < 5; ++i)
            FUser.bindValue(3 + i, ADummies[std::size_t(i)]);
        if (!Run(FUser, AExtID, AError))
            return false;
        FExt.bindValue(0, AId);
        FExt.bindValue(1, AExtID);
        if (!Run(FExt, AExtID, AError))
            return false;
        // No photo means no row in tb_Users_Picture, whose Picture column does not accept NULL.
        if (APicture.isEmpty())
            return true;
        FPicture.bindValue(0, AId);
        FPicture.bindValue(1, APicture);
        return Run(FPicture, AExtID, AError);
    }

private:
    static bool Run(QSqlQuery &AQuery, const QString &AExtID, QString &AError)
    {
        if (AQuery.exec())
            return true;
        // The two-argument form of arg replaces both markers in one pass, so a "%2" inside an
        // ExtID is left alone.
        AError = QStringLiteral("%1: %2").arg(AExtID, AQuery.lastError().text());
        return false;
    }

    QSqlQuery FUser;
    QSqlQuery FExt;
    QSqlQuery FPicture;
};

// Called from several threads at once by RenderPhotos, so it must not touch shared state. The
// format has to be spelled "PNG" exactly, since Encode compares the text to choose the palette
// path.
QByteArray PhotoOf(TPhotoKind AKind, const QString &AFirstName, const QString &ALastName, const QString &AExtID)
{
    if (AKind == TPhotoKind::None)
        return QByteArray();
    return TPortraitRenderer::Encode(TPortraitRenderer::Portrait(AFirstName, ALastName, AExtID),
                                     AKind == TPhotoKind::Png ? "PNG" : "JPG");
}

// The photos of the users AFrom to ATo - 1, rendered on all cores; an empty entry for a user without a
// photo, and for one whose photo could not be encoded.
std::vector<QByteArray> RenderPhotos(const TSimUsers &AUsers, qsizetype AFrom, qsizetype ATo)
{
    std::vector<QByteArray> photos(std::size_t(ATo - AFrom));
    // Thread AStart takes every AStep-th user: with 4 threads and AFrom 512, thread 1 renders 513,
    // 517, 521 and so on. Each entry of photos is written by one thread only, so no lock is
    // needed. PhotoAt counts from 1, hence i + 1.
    auto render = [&](qsizetype AStart, qsizetype AStep) {
        for (qsizetype i = AFrom + AStart; i < ATo; i += AStep) {
            const TSimUser &user = AUsers.At(i);
            photos[std::size_t(i - AFrom)] = PhotoOf(TSaltoDbSeeder::PhotoAt(i + 1), user.Text(TSimUser::cFirstName),
                                                     user.Text(TSimUser::cLastName), user.ExtUserID());
        }
    };
    // hardware_concurrency may return 0, and a step of 0 would keep the loop in render from ever
    // advancing.
    const qsizetype threads = qMax(1u, std::thread::hardware_concurrency());
    std::vector<std::future<void>> helpers;
    for (qsizetype t = 1; t < threads; ++t)
        helpers.push_back(std::async(std::launch::async, render, t, threads));
    render(0, threads);
    // The helpers hold references to photos and the arguments, so all must finish before the
    // return. get also passes on an exception thrown in a helper.
    for (auto &helper : helpers)
        helper.get();
    return photos;
}

} // namespace

// The test for 7 comes first, so position 21, a multiple of both, is a PNG. Positions 1 to 21 give
// 3 PNGs (7, 14, 21) and 6 JPEGs (3, 6, 9, 12, 15, 18).
TPhotoKind TSaltoDbSeeder::PhotoAt(qsizetype APosition)
{
    if (APosition % 7 == 0)
        return TPhotoKind::Png;
    return APosition % 3 == 0 ? TPhotoKind::Jpeg : TPhotoKind::None;
}

QString TSaltoDbSeeder::DisplayName(const QString &AFirstName, const QString &ALastName)
{
    // With one name missing, the other stands alone without a comma.
    if (AFirstName.isEmpty() || ALastName.isEmpty())
        return ALastName + AFirstName;
    return ALastName + QStringLiteral(", ") + AFirstName;
}

bool TSaltoDbSeeder::Seed(QSqlDatabase &ADb, const TSimUsers &AUsers, TSeedCounts &ACounts, QString &AError)
{
    // After a failure the counts may include rows that were rolled back, so they are meaningful
    // only when Seed returns true.
    ACounts = {};
    if (!ADb.transaction()) {
        AError = QStringLiteral("begin transaction: %1").arg(ADb.lastError().text());
        return false;
    }
    // Any way out but the commit below leaves the database as it was.
    struct TRollback {
        QSqlDatabase &Db;
        bool bCommitted = false;
        // Runs after the queries declared further down are destroyed, since locals go in reverse
        // order.
        ~TRollback()
        {
            if (!bCommitted)
                Db.rollback();
        }
    } rollback{ADb};

    if (ADb.driverName() == QStringLiteral("QPSQL")) {
        // "drop table if exists" would print a notice for each missing table.
        QSqlQuery quiet(ADb);
        if (!Exec(quiet, QStringLiteral("set client_min_messages = warning"), AError))
            return false;
    }
    if (!CreateTables(ADb, AError))
        return false;
    TInserter inserter(ADb);
    if (!inserter.Prepare(AError))
        return false;

    int id = 0;
    int otherNumber = 0;
    for (const TOtherRow &row : OtherRows()) {
        QString extID;
        // Skips numbers that a user already holds: if ALT-0002 is taken, the three rows get
        // ALT-0001, ALT-0003 and ALT-0004. The counter runs on across rows, so no two share an
        // ExtID.
        do {
            extID = QStringLiteral("ALT-%1").arg(++otherNumber, 4, 10, QLatin1Char('0'));
        } while (AUsers.Find(extID));
        const QByteArray photo =
            PhotoOf(row.bPhoto ? TPhotoKind::Jpeg : TPhotoKind::None, row.FirstName, row.LastName, extID);
        if (!inserter.Insert(++id, 0, DisplayName(row.FirstName, row.LastName),
                             {row.Dummy1, QString(), QString(), QString(), QString()}, extID, photo, AError))
            return false;
        ++ACounts.iOthers;
    }

    // Photos are rendered a batch ahead while the database takes the current batch.
    static constexpr qsizetype batch = 512;
    const qsizetype count = AUsers.Count();
    auto renderBatch = [&AUsers, count](qsizetype AFrom) {
        // std::cref keeps std::async from copying the user list. The rendering threads then read
        // AUsers while the loop below reads it too, so it must not change until Seed returns.
        return std::async(std::launch::async, RenderPhotos, std::cref(AUsers), AFrom, qMin(count, AFrom + batch));
    };
    std::future<std::vector<QByteArray>> next = renderBatch(0);
    for (qsizetype from = 0; from < count; from += batch) {
        const std::vector<QByteArray> photos = next.get();
        // Started before the inserts so that both overlap. With 1000 users, 512 to 999 are
        // rendered while 0 to 511 are written, and the second round starts nothing.
        if (from + batch < count)
            next = renderBatch(from + batch);
        for (qsizetype i = from; i < qMin(count, from + batch); ++i) {
            const TSimUser &user = AUsers.At(i);
            const TPhotoKind kind = PhotoAt(i + 1);
            const QByteArray &photo = photos[std::size_t(i - from)];
            // An empty entry can mean "no photo" or "encoding failed"; the kind tells them apart.
            if (kind != TPhotoKind::None && photo.isEmpty()) {
                AError = QStringLiteral("%1: the photo cannot be encoded").arg(user.ExtUserID());
                return false;
            }
            std::array<QString, 5> gpf;
            for (int g = 0; g < 5; ++g) {
                const QString &value = user.Text(TSimUser::cGPF1 + g);
                // A null QString is bound as NULL, so it is replaced here and persons never get
                // NULL in Dummy1 to Dummy5.
                gpf[std::size_t(g)] = value.isNull() ? QStringLiteral("") : value;
            }
            const QString name = DisplayName(user.Text(TSimUser::cFirstName), user.Text(TSimUser::cLastName));
            if (!inserter.Insert(++id, 1, name, gpf, user.ExtUserID(), photo, AError))
                return false;
            ++ACounts.iPersons;
            ACounts.iJpegs += kind == TPhotoKind::Jpeg ? 1 : 0;
            ACounts.iPngs += kind == TPhotoKind::Png ? 1 : 0;
        }
    }

    if (!ADb.commit()) {
        AError = QStringLiteral("commit: %1").arg(ADb.lastError().text());
        return false;
    }
    // Set only after a successful commit; a failed one still ends in the rollback.
    rollback.bCommitted = true;
    return true;
}
