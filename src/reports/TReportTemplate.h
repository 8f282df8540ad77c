#pragma once

#include "reports/TReportObject.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A card template as stored in a ".fr3" file. The whole element tree is kept, so saving writes back
// everything the program does not understand; report, variables and datasets are typed views of it.
class TReportTemplate {
public:
    struct TVariable {
        QString Category; // empty for variables before the first category
        QString Name;
        QString Value;    // an expression, as the file holds it
        bool operator==(const TVariable &AOther) const = default;
    };
    struct TDataset {
        QString DataSet;
        QString DataSetName;
        bool operator==(const TDataset &AOther) const = default;
    };

    TReportTemplate();

    // Throws EBadgoraError naming the file when it is missing, damaged or no report template.
    static TReportTemplate Load(const QString &AFileName);
    static TReportTemplate FromXml(const QByteArray &AXml, const QString &AFileName = QString());
    void Save(const QString &AFileName) const;
    QByteArray ToXml() const;

    const TReportObject &Root() const { return FRoot; }
    TReportObject &Root() { return FRoot; }
    QString Name() const { return FRoot.Attribute(QStringLiteral("ReportOptions.Name")); }
    QString Description() const { return FRoot.Attribute(QStringLiteral("ReportOptions.Description.Text")); }
    // The template's script, which the program does not run. Only tests and the fuzz target read it today;
    // kept as part of the template model.
    QString ScriptText() const { return FRoot.Attribute(QStringLiteral("ScriptText.Text")); }

    QList<const TReportObject *> Pages() const;
    TReportObject *Page(int AIndex);
    // From the <Datasets> element, or in older files from the report's "PropData".
    QList<TDataset> Datasets() const;

    // Variables in file order, from the <Variables> element or the report's "PropData"; category items
    // themselves are not listed.
    QList<TVariable> Variables() const;
    QStringList Categories() const;
    // Removes every variable and category, as loading a report for printing does.
    void ClearVariables();
    // Adds the category item when the category does not exist yet.
    void AddCategory(const QString &ACategory);
    // Sets the value, adding the category and the variable when missing.
    void SetVariable(const QString &ACategory, const QString &AName, const QString &AValue);

    // Equal content; how the file was written (declaration, byte-order mark) does not count.
    bool operator==(const TReportTemplate &AOther) const { return FRoot == AOther.FRoot; }

private:
    // The items of the element AElement ("Datasets", "Variables"), else of the same list in "PropData".
    QList<TReportObject> ListItems(const QString &AElement) const;
    TReportObject &VariablesElement();
    // Index of the first item after the category's own item; the category is added when missing.
    qsizetype CategoryBegin(const QString &ACategory);

    TReportObject FRoot;
    QByteArray FDeclaration;      // the XML declaration as read, written back unchanged
    QByteArray FDeclaredCodePage; // a code page other than UTF-8 that the declaration names
    QByteArray FCodePage;         // the best guess for values that are not UTF-8
    bool FbByteOrderMark = false;
    bool FbCrLf = false; // lines end in CR LF, as files from some designers do
};
