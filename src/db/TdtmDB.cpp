/*
 * Creates the two database connections and publishes each through a global pointer while its
 * module lives. A second instance of a module would overwrite that pointer, so one of each is
 * expected.
 */
#include "db/TdtmDB.h"

#include "foundation/USettings.h"

TKorvelDB *oDB = nullptr;
TKorvelDB2 *oDB2 = nullptr;

TdtmDB::TdtmDB()
    : FDB(std::make_unique<TKorvelDB>(QStringLiteral("DB"), cSaltoDefaultDatabase, QStringLiteral("dtmDB.uniConn")))
{
    oDB = FDB.get();
}

TdtmDB::~TdtmDB()
{
    FDB->DisconnectDB();
    // Members are destroyed after this body, so the pointer is cleared before its object goes.
    oDB = nullptr;
}

bool TdtmDB::UseDB()
{
    return ReadConfigBool(QStringLiteral("DB"), QStringLiteral("UsingSaltoDB"), false);
}

TdtmDB2::TdtmDB2() : FDB(std::make_unique<TKorvelDB2>())
{
    oDB2 = FDB.get();
}

TdtmDB2::~TdtmDB2()
{
    FDB->DisconnectDB();
    oDB2 = nullptr;
}

bool TdtmDB2::UseDB()
{
    return ReadConfigBool(QStringLiteral("DB2"), QStringLiteral("UsingSignaturePad"), false);
}
