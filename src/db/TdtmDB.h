#pragma once

#include "db/TKorvelDB.h"

#include <memory>

// The data module of the SALTO database connection: owns oDB for the whole run.
class TdtmDB {
public:
    TdtmDB();
    ~TdtmDB();
    // [DB] UsingSaltoDB: the SALTO database is in use.
    static bool UseDB();

private:
    std::unique_ptr<TKorvelDB> FDB;
};

// The data module of the signature database connection: owns oDB2 for the whole run.
class TdtmDB2 {
public:
    TdtmDB2();
    ~TdtmDB2();
    // [DB2] UsingSignaturePad: signatures are captured and kept in the signature database.
    static bool UseDB();

private:
    std::unique_ptr<TKorvelDB2> FDB;
};

// The connection objects of the two data modules; null while the modules do not exist.
extern TKorvelDB *oDB;
extern TKorvelDB2 *oDB2;

inline const QString cSaltoDefaultDatabase = QStringLiteral("SALTO_RW");
