#pragma once

#include "TSimUser.h"

#include <QJsonObject>
#include <QString>

// One user as an object of the users file: the SaltoDBUser element names are the keys.
class TSimUserJson {
public:
    // Every element, integers as numbers, lists as arrays of objects.
    static QJsonObject ToJson(const TSimUser &AUser);
    // Missing keys leave the element empty (text) or 0 (integer); unknown keys and values of the
    // wrong type are errors, so a misspelt key does not pass unnoticed.
    static bool FromJson(const QJsonObject &AObject, TSimUser &AUser, QString &AError);
};
