// The SHIP client's operations over bytes as a server sends them. The first byte picks the operation,
// the second how many bytes arrive per read; the rest is what the server sends, answer after answer
// (a user list load takes as many as it asks for). Each operation ends with a result or an error text,
// never with an exception, a half-appended person row or more rows than users sent.
#include "FuzzFiles.h"

#include "desk/UShip.h"
#include "persons/TPersonTable.h"
#include "ship/UShipAnswer.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdint>

namespace {

// The client with the bytes of the input in place of the connection.
class TFuzzShip : public TShip {
public:
    void Serve(QByteArrayView AStream, qsizetype AChunk)
    {
        FStream = AStream;
        FiChunk = AChunk;
        FiExchanges = 0;
    }
    int Exchanges() const { return FiExchanges; }

protected:
    // The input has no connection to send a request ahead on: every answer comes from Exchange.
    void PrepareExchange(const QByteArray &) override {}
    bool Exchange(const QByteArray &, TShipAnswerReader &AReader, QString &AError) override
    {
        ++FiExchanges;
        if (FStream.isEmpty()) {
            AError = QStringLiteral("Es konnte keine Verbindung zu Salto aufgebaut werden.");
            return false;
        }
        // Each answer comes on a connection of its own; what follows its end tag opens the next one.
        qsizetype used = 0;
        while (used < FStream.size()) {
            const QByteArrayView piece = FStream.sliced(used, qMin(FiChunk, FStream.size() - used));
            const TShipAnswerReader::TState state = AReader.Append(piece);
            used += piece.size();
            if (state == TShipAnswerReader::TState::TooLarge) {
                FStream = FStream.sliced(used);
                return FailExchange(AnswerTooLargeMessage(AReader.MaxBytes()), AError);
            }
            if (state == TShipAnswerReader::TState::Complete) {
                FStream = FStream.sliced(used);
                return true;
            }
        }
        FStream = {};
        return FailExchange(QStringLiteral("Salto hat die Verbindung vor dem Ende der Antwort geschlossen."), AError);
    }

private:
    QByteArrayView FStream;
    qsizetype FiChunk = 1;
    int FiExchanges = 0;
};

TFuzzShip *Ship()
{
    static TFuzzShip *ship = [] {
        auto *created = new TFuzzShip;
        created->SetcHost(QStringLiteral("salto"));
        created->SetcPort(QStringLiteral("7700"));
        created->SetMaxAnswerBytes(64 * 1024);
        return created;
    }();
    return ship;
}

void CheckTable(const TPersonTable &ATable, int AMaxRows)
{
    if (ATable.IsAppending())
        FuzzFiles::Broken("a person row is left half-appended");
    if (ATable.TotalRowCount() > AMaxRows)
        FuzzFiles::Broken("more rows than users sent", QString::number(ATable.TotalRowCount()));
    for (int i = 0; i < ATable.TotalRowCount(); ++i) {
        if (ATable.TextAt(i, TPersonField::cExtUserID).isEmpty())
            FuzzFiles::Broken("a person row without ExtUserID");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *AArgc, char ***AArgv)
{
    static QCoreApplication app(*AArgc, *AArgv);
    // The client writes copies of its answers to TEMP and failures to its daily log: both into a private
    // folder, never into a shared one.
    qputenv("BADGORA_HOME", FuzzFiles::Folder().path().toLocal8Bit());
    qputenv("TEMP", FuzzFiles::Folder().path().toLocal8Bit());
    QDir().mkpath(FuzzFiles::Folder().filePath(QStringLiteral("Log")));
    Ship();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    if (ASize < 2)
        return 0;
    const QByteArrayView stream(reinterpret_cast<const char *>(AData) + 2, qsizetype(ASize) - 2);
    // Every user element that arrives could become one row, no more.
    const int maxRows = int(stream.count("<SaltoDBUser") - stream.count("<SaltoDBUserList"));
    TFuzzShip &ship = *Ship();
    ship.Serve(stream, 1 + qsizetype(AData[1]) * qsizetype(AData[1]) * 4);
    const QString id = QStringLiteral("P000001");
    QString error;
    try {
        switch (AData[0] % 8) {
        case 0: {
            TPersonTable table;
            const bool read = ship.GetUserListTab(error, table, QString());
            CheckTable(table, maxRows);
            if (read && !error.isEmpty())
                FuzzFiles::Broken("a load that succeeded reports an error", error);
            break;
        }
        case 1: {
            TPersonTable table;
            ship.GetUserToTab(error, table, id);
            CheckTable(table, maxRows);
            for (int i = 0; i < table.TotalRowCount(); ++i) {
                if (table.TextAt(i, TPersonField::cExtUserID) != id)
                    FuzzFiles::Broken("a row for another user", table.TextAt(i, TPersonField::cExtUserID));
            }
            break;
        }
        case 2: {
            int status = -1;
            QString romCode;
            ship.GetUserKeyStatusAndRomCode(error, id, status, romCode);
            break;
        }
        case 3: {
            const QString data = ship.GetBinaryData(id, QStringLiteral("04A1B2C3D4E5F6"), error);
            if (!data.isEmpty() && !error.isEmpty())
                FuzzFiles::Broken("key data together with an error", error);
            break;
        }
        case 4: ship.GetDesfireBinaryData(id, QStringLiteral("04A1B2C3D4E5F6"), error); break;
        case 5: {
            const QString info = ship.GetInfo(error);
            if (info.isEmpty() == error.isEmpty())
                FuzzFiles::Broken("GetInfo gives neither Ok. nor an error, or both", info + QLatin1Char('|') + error);
            break;
        }
        case 6: ship.GetDataset(error, QStringLiteral("SaltoDB.Door")); break;
        default: ship.SetUserCancelKey(error, id); break;
        }
    } catch (const std::exception &e) {
        FuzzFiles::Broken("exception out of the SHIP client", QString::fromUtf8(e.what()));
    } catch (...) {
        FuzzFiles::Broken("exception out of the SHIP client");
    }
    return 0;
}
