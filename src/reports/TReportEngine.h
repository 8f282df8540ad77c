#pragma once

#include <QString>
#include <QVariant>

class IReportDataset;
class TReportRenderer;

// The program's thin layer over the report data module: load a template, hand it variables and data,
// then preview, print, write a PDF file or design it. Guarded misuse shows an error box and changes
// nothing; errors of loading, preparing, printing and exporting throw EBadgoraError to the caller.
class TReportEngine {
public:
    TReportEngine();

    void VariableHinzu(const QString &sKategorie, const QString &sName, const QVariant &vWert, bool bIstString);
    // False when nothing was printed (guarded misuse or the print dialog cancelled).
    bool DruckeReport(int iAnzahl, const QString &ADrucker, const QString &AName);
    void DruckeReportAsPDF(const QString &AFileName);
    void VorschauReport();
    void LadeReport(const QString &sDateiname);
    void DesignReport();
    // Lets the operator choose a template file, loads it and previews or prints it. Only tests call this
    // today; kept as part of the report engine's interface.
    void SucheUndStarteReport(bool bVorschau, int iAnzahl);
    QString SucheReport();
    void FunktionHinzu(const QString &sFunktion, const QString &sKategorie, const QString &sBeschreibung);
    QString GibReportBeschreibung() const;
    QString GibReportBezeichnung() const;
    void AddPageToReport();
    void AddDataSet(IReportDataset *ADataSet, const QString &AName);
    // Empties the current template, as creating a new one in the catalogue starts.
    void NeuerReport();

private:
    void RegisterUserFunctions();
};

extern TReportEngine *oReportEngine;

// Creates the report data module and the engine (start-up) and frees them again (program end).
void CreateReportModule();
void FreeReportModule();
