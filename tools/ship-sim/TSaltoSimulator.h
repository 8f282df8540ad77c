#pragma once

#include <QString>

#include <pugixml.hpp>

// Answers SHIP requests like a SALTO server: one answer document per request document.
class TSaltoSimulator {
public:
    virtual ~TSaltoSimulator() = default;

    // The answer document (RequestResponse) for one request document; unknown requests and
    // malformed documents get an Exception answer.
    virtual QString Answer(const QString &ARequestDocument);

    // The name of the request in a document, empty when it cannot be read.
    static QString RequestNameOf(const QString &ARequestDocument);

protected:
    virtual QString AnswerGetInfo();
    static QString ExceptionAnswer(const QString &ARequestName, int ACode, const QString &AMessage);
    static QString Escaped(const QString &AText);
};
