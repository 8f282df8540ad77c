/*
 * Loads one stored signature, shows it and hands it to the report engine for the printed sheet.
 * Init writes the picture from the database to a file, because the report receives a path and not
 * the image itself. The same file feeds the label on screen, and the destructor removes it. FDatum
 * doubles as the sign that a row was loaded: while it is empty, printing does nothing.
 */
#include "ui/TfrmSignatureView.h"

#include "db/TdtmDB.h"
#include "db/USignatureStore.h"
#include "foundation/EBadgoraError.h"
#include "foundation/UFolders.h"
#include "foundation/UOperatorDialogs.h"
#include "reports/TReportEngine.h"
#include "ui/UErrorDisplay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TfrmSignatureView::TfrmSignatureView(QWidget *AParent) : TfrmParentBottom(AParent)
{
    setObjectName(QStringLiteral("frmSignatureView"));
    setWindowTitle(QStringLiteral("Signatur anzeigen"));
    auto *layout = new QVBoxLayout(pnlClient);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    // This text stays visible when Init finds no row; otherwise Init replaces it with name and
    // time.
    lblInfo = new QLabel(QStringLiteral("Es konnte keine Daten geladen werden."), pnlClient);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    QFont bold = lblInfo->font();
    bold.setBold(true);
    bold.setPointSize(10);
    lblInfo->setFont(bold);
    imgSignature = new QLabel(pnlClient);
    imgSignature->setObjectName(QStringLiteral("imgSignature"));
    imgSignature->setFixedSize(320, 160);
    imgSignature->setAlignment(Qt::AlignCenter);
    memSignaturText = new QPlainTextEdit(pnlClient);
    memSignaturText->setObjectName(QStringLiteral("memSignaturText"));
    memSignaturText->setReadOnly(true);
    memSignaturText->setFrameShape(QFrame::NoFrame);
    QPalette palette = memSignaturText->palette();
    // Gives the read-only memo the window's background, so that it looks like a label and not like
    // an input field.
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    memSignaturText->setPalette(palette);
    memSignaturText->setFixedHeight(70);
    layout->addWidget(lblInfo);
    layout->addWidget(imgSignature, 0, Qt::AlignHCenter);
    layout->addWidget(memSignaturText);
    setFixedWidth(360);

    bDrucken = true;
    // Without a menu and with the delayed popup mode, a click on the button triggers printing
    // directly.
    btnDrucken->setMenu(nullptr);
    btnDrucken->setPopupMode(QToolButton::DelayedPopup);
    actCancel->setText(QStringLiteral("Schließen"));
    btnCancel->setText(actCancel->text());
    // The form family's own print runs first (connected in its constructor); this dialog has no report area.
    connect(actDrucken, &QAction::triggered, this, [this] { RunGuarded([this] { actDruckenExecute(); }); });
}

TfrmSignatureView::~TfrmSignatureView()
{
    // Signature pictures are personal data and should not stay on disk after the dialog. This also
    // runs when Init throws in ShowSignature, as the form is fully constructed by then.
    if (QFile::exists(PicturePath()))
        QFile::remove(PicturePath());
}

// The name is fixed, so each Init overwrites the file of the one before. Init, printing and the
// destructor all take the path from here and must keep doing so.
QString TfrmSignatureView::PicturePath()
{
    return DataFolder() + QStringLiteral("pad.jpg");
}

void TfrmSignatureView::Init(const QString &cExtUserId, const QString &cName)
{
    if (!oDB2)
        throw EBadgoraError(QStringLiteral("Die Unterschriften-Datenbank ist nicht verbunden."));
    TSignatureRow row;
    // Leaves FDatum empty and writes no file; ShowSignature still opens the dialog with its
    // placeholder text.
    if (!LoadSignatureRow(*oDB2, cExtUserId, row))
        return;
    FName = cName;
    // Two-digit year and 24-hour clock, so three in the afternoon reads 15:00:00. The same string
    // goes into the heading and onto the printed sheet.
    FDatum = row.dZeitpunkt.toString(QStringLiteral("dd.MM.yy HH:mm:ss"));
    lblInfo->setText(cName + QStringLiteral(" vom ") + FDatum);

    QFile file(PicturePath());
    // A short write, for instance on a full disk, counts as a failure just like a file that cannot
    // be opened.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(row.Picture) != row.Picture.size())
        throw EBadgoraError(QStringLiteral("In ") + PicturePath() + QStringLiteral(" kann nicht geschrieben werden."));
    // Closing flushes the buffered bytes; without it the load below could read an incomplete
    // picture.
    file.close();
    QImage picture;
    if (!picture.load(PicturePath(), "JPG"))
        throw EBadgoraError(QStringLiteral("Die Unterschrift ist kein gültiges JPEG-Bild."));
    // Scales to fit the 320 by 160 label without distortion: a picture of 640 by 160 becomes 320
    // by 80 and is centred.
    imgSignature->setPixmap(
        QPixmap::fromImage(picture.scaled(imgSignature->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));

    FSigText = row.cSigText;
    memSignaturText->setPlainText(FSigText);
}

void TfrmSignatureView::FormShow()
{
    TfrmParentBottom::FormShow();
    btnOk->hide();
    btnCancel->show();
}

void TfrmSignatureView::actDruckenExecute()
{
    // No row was loaded, so there is neither a name nor a picture file to print.
    if (FDatum.isEmpty())
        return;
    const QString path = ProgramFolder() + QStringLiteral("reports_benutzer") + QDir::separator() +
                         QStringLiteral("Info") + QDir::separator() + QStringLiteral("SignaturInfo.fr3");
    if (!QFileInfo::exists(path)) {
        ShowError(QStringLiteral("Report konnte nicht gefunden werden!\r(") + path + QStringLiteral(")"));
        return;
    }
    oReportEngine->LadeReport(path);
    oReportEngine->VariableHinzu(QStringLiteral("korvel"), QStringLiteral("Name"), FName, true);
    oReportEngine->VariableHinzu(QStringLiteral("korvel"), QStringLiteral("Datum"), FDatum, true);
    // Passes the path, not the picture, so the file has to exist for as long as the report may
    // read it.
    oReportEngine->VariableHinzu(QStringLiteral("korvel"), QStringLiteral("Bild"), PicturePath(), true);
    oReportEngine->VariableHinzu(QStringLiteral("korvel"), QStringLiteral("SigText"), FSigText, true);
    oReportEngine->VorschauReport();
}

void ShowSignature(const QString &cExtUserId, const QString &cName)
{
    const auto form = std::make_unique<TfrmSignatureView>();
    form->Init(cExtUserId, cName);
    form->exec();
}
