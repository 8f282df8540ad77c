/*
 * Builds fixtures for card reports: one from a template file with its variables filled in, one
 * from built-in XML with a broken expression.
 */
#include "TReportFixture.h"

std::unique_ptr<TReportFixture> LoadCardFixture(const QString &AFile, const QString &AName)
{
    auto fixture = std::make_unique<TReportFixture>(TReportTemplate::Load(AFile));
    fixture->Variables.Set(QStringLiteral("Name"), AName);
    fixture->Variables.Set(QStringLiteral("ID"), QStringLiteral("4711"));
    return fixture;
}

std::unique_ptr<TReportFixture> BrokenCardFixture()
{
    // The expression "[1 +]" lacks its right operand; no variables are set, since it names none.
    return std::make_unique<TReportFixture>(TReportTemplate::FromXml(QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"6.9.3\">"
        "<TfrxReportPage Name=\"Page1\" PaperWidth=\"85.6\" PaperHeight=\"54\" LeftMargin=\"0\" RightMargin=\"0\" "
        "TopMargin=\"0\" BottomMargin=\"0\"><TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"200\" "
        "Height=\"20\" Text=\"[1 +]\"/></TfrxReportPage></TfrxReport>")));
}
