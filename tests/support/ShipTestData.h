#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

inline const QByteArray cShipDeclarationBytes = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");

// An answer as a SALTO server frames it: "STP/00/<n>/" + declaration + document.
QByteArray Framed(const QByteArray &ADocument);

// One SaltoDBUser in catalogue order with plausible defaults; AOverrides replace element texts
// (ISO-8859-1 bytes), AOmit leaves elements out.
QByteArray UserXml(const QByteArray &AExtUserID, const QList<QPair<QByteArray, QByteArray>> &AOverrides = {},
                   const QList<QByteArray> &AOmit = {});
// A framed user list answer holding the given SaltoDBUser elements.
QByteArray UserListAnswer(const QByteArray &AUsers);
// A framed user list answer of users with these ExtUserIDs (an empty ID gives a user without one).
QByteArray UserListAnswer(const QList<QByteArray> &AExtUserIDs);

// An answer as real SALTO servers send it: the document file tests/support/data/AFixture (declaration and
// document, UTF-8) after "STP/00/<n>/" with n counting its bytes, nothing after the end tag.
QByteArray RealAnswer(const QString &AFixture);
// The same frame around bytes given here.
QByteArray FramedBytes(const QByteArray &ADeclarationAndDocument);
inline const QByteArray cRealDeclarationBytes = QByteArrayLiteral("<?xml version='1.0' encoding='utf-8'?>");

// Today's daily log in the program folder.
QString TodaysLog();
