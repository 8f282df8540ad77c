#pragma once

#include <QString>

class QWidget;

// Opens the report catalogue for an area and data id, modally, owned by AOwner, and frees it afterwards.
void ShowReportCatalogue(const QString &AArea, const QString &ADbId, QWidget *AOwner = nullptr);
