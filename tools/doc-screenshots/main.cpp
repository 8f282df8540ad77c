// doc-screenshots: pictures of the program's real windows for the documentation, taken with
// QWidget::grab() (the offscreen platform is enough). Runs the normal start-up on a scratch copy of a
// program folder (BADGORA_HOME), so neither the folder's data nor the operator's view preferences change:
//
//   main-window.png        the main window after the persons are loaded
//   settings.png           the settings dialog, page "Allgemein"
//   settings-db.png        the settings dialog, page "Signatur" (signature database and text)
//   signature-capture.png  the capture dialog with a signature written on the on-screen pad
//   card.png               the ID card of one person, rendered from the default card template at 300 dpi
//
// Nothing is encoded, printed, withdrawn or saved; every question of the program is answered with No.

#include "app/TBadgoraApplication.h"
#include "app/UStartup.h"
#include "db/UConnectDialog.h"
#include "desk/TCardPrintJob.h"
#include "foundation/UFolders.h"
#include "foundation/UOperatorDialogs.h"
#include "foundation/UProgress.h"
#include "foundation/USettings.h"
#include "persons/TPersonTable.h"
#include "persons/TPrintedList.h"
#include "reports/IReportFrontEnd.h"
#include "reports/TReportRenderer.h"
#include "ui/TDataGrid.h"
#include "ui/TSignatureControl.h"
#include "ui/TfrmMain.h"
#include "ui/TfrmSettings.h"
#include "ui/TfrmSignature.h"
#include "ui/UQtDialogs.h"

#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QtMath>

#include <cmath>
#include <memory>

namespace {

QTextStream &Err()
{
    static QTextStream stream(stderr);
    return stream;
}

// The operator is not there: messages go to standard error, every question is answered with No or
// Cancel. An error box means the picture would show a broken state, so errors are counted.
class TUnattendedDialogs : public IOperatorDialogs {
public:
    int iErrors = 0;

    void ShowInfo(const QString &AText) override { Err() << "Hinweis: " << OneLine(AText) << Qt::endl; }
    bool AskYesNo(const QString &AText) override
    {
        Err() << "Frage (Nein): " << OneLine(AText) << Qt::endl;
        return false;
    }
    void ShowError(const QString &AText) override
    {
        ++iErrors;
        Err() << "Fehler: " << OneLine(AText) << Qt::endl;
    }
    int MessageDlgCaptions(const QString &AText, const TMsgDlgButtons &, const QStringList &) override
    {
        Err() << "Frage (Abbrechen): " << OneLine(AText) << Qt::endl;
        return mrCancel;
    }
    bool InputQuery(const QString &ACaption, const QString &, QString &) override
    {
        Err() << "Eingabe (abgebrochen): " << ACaption << Qt::endl;
        return false;
    }

private:
    static QString OneLine(QString AText)
    {
        return AText.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
};

// No progress window in the pictures.
class TSilentProgress : public IProgress {
public:
    void Show(const QString &, int) override { FbOpen = true; }
    void Update(const QString &, int) override {}
    void Close() override { FbOpen = false; }
    bool IsOpen() const override { return FbOpen; }

private:
    bool FbOpen = false;
};

// The preview of a card becomes a picture of its first page; printing and designing do not happen here.
class TCardImageFrontEnd : public IReportFrontEnd {
public:
    QImage Card;

    bool Print(TReportRenderer &, const TReportPrintOptions &) override { return false; }
    void Preview(TReportRenderer &ARenderer, const TReportPrintOptions &) override
    {
        Card = ARenderer.RenderPageImage(0, 300);
    }
    bool Design(TReportTemplate &, QString &, const QString &, const IReportContext &,
                const TReportDatasetList &) override
    {
        return false;
    }
    QString ChooseReportFile(const QString &) override { return QString(); }
};

// Copies a folder with everything below it; false when a file cannot be copied.
bool CopyFolder(const QString &AFrom, const QString &ATo)
{
    if (!QDir().mkpath(ATo))
        return false;
    QDirIterator it(AFrom, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    const QDir from(AFrom);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = ATo + QLatin1Char('/') + from.relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else if (!QFile::copy(path, target)) {
            return false;
        }
    }
    return true;
}

// What the program needs from its folder; the demo's printer spool and finished cards stay behind.
bool CopyProgramFolder(const QString &AFrom, const QString &ATo)
{
    if (!QDir().mkpath(ATo))
        return false;
    for (const QString &file :
         {QStringLiteral("CONFIG.INI"), QStringLiteral("Badgora_CLI.exe"), QStringLiteral("Handbuch.pdf")}) {
        if (QFileInfo::exists(AFrom + QLatin1Char('/') + file) &&
            !QFile::copy(AFrom + QLatin1Char('/') + file, ATo + QLatin1Char('/') + file))
            return false;
    }
    QFile::setPermissions(ATo + QStringLiteral("/Badgora_CLI.exe"),
                          QFile::permissions(AFrom + QStringLiteral("/Badgora_CLI.exe")));
    return CopyFolder(AFrom + QStringLiteral("/Data"), ATo + QStringLiteral("/Data")) &&
           CopyFolder(AFrom + QStringLiteral("/reports_benutzer"), ATo + QStringLiteral("/reports_benutzer"));
}

void Settle(int AMilliseconds = 100)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    } while (timer.elapsed() < AMilliseconds);
}

bool SavePicture(const QPixmap &APixmap, const QString &AFolder, const QString &AName)
{
    const QString path = QDir(AFolder).filePath(AName);
    if (APixmap.isNull() || !APixmap.save(path, "PNG")) {
        Err() << "Fehler: Das Bild \"" << path << "\" kann nicht geschrieben werden." << Qt::endl;
        return false;
    }
    Err() << "Bild: " << path << " (" << APixmap.width() << "x" << APixmap.height() << ")" << Qt::endl;
    return true;
}

// A handwritten signature in the pad's display pixels (320 x 160): a pointed capital, the rest of the name
// as joined letters (loops for e and a, arches for u, m and n) that lean and drift a little, a final
// upstroke and a closing underline.
QList<QList<QPointF>> SignatureStrokes()
{
    const double slant = 0.35;
    const auto slanted = [slant](double AX, double AY, double ABase) { return QPointF(AX + slant * (ABase - AY), AY); };
    QList<QList<QPointF>> strokes;

    // The capital N: up, down the diagonal, up again and over into the first letter.
    {
        QList<QPointF> stroke;
        const QList<QPointF> corners{{30, 120}, {38, 74}, {58, 118}, {68, 72}, {72, 80}};
        for (qsizetype i = 0; i + 1 < corners.size(); ++i) {
            for (double t = 0; t < 1.0; t += 0.08) {
                const QPointF a = corners.at(i);
                const QPointF b = corners.at(i + 1);
                // A slight bow, as a hand never draws a straight line.
                const double bow = 3 * std::sin(t * M_PI) * (i % 2 ? 1 : -1);
                stroke.append(slanted(a.x() + (b.x() - a.x()) * t + bow, a.y() + (b.y() - a.y()) * t, 118));
            }
        }
        strokes.append(stroke);
    }
    // e u m a n n: per letter its height, how far the pen runs back (beyond the pace a loop: at the top when
    // negative, at the baseline when positive) and its pace.
    {
        struct TLetter {
            double Height, Back, Pace;
        };
        const QList<TLetter> letters{{17, -6.0, 2.6}, {15, 1.0, 2.7}, {16, 0.8, 2.2}, {15, 0.8, 2.3},
                                     {16, -5.0, 2.7}, {15, 0.9, 2.5}, {16, 0.8, 2.6}, {28, 0.0, 1.8}};
        QList<QPointF> stroke;
        double x = 72;
        for (qsizetype i = 0; i < letters.size(); ++i) {
            const TLetter &letter = letters.at(i);
            // The last letter's second half is the upstroke that ends the name.
            const double end = i + 1 == letters.size() ? M_PI : 2 * M_PI;
            for (double t = 0; t < end; t += 0.12) {
                const double base = 118 - 1.2 * i + 1.4 * std::sin(i + t / 3);
                const double px = x + letter.Pace * t - letter.Back * std::sin(t);
                const double py = base - letter.Height * 0.5 * (1 - std::cos(t));
                stroke.append(slanted(px, py, base));
            }
            x += letter.Pace * 2 * M_PI;
        }
        strokes.append(stroke);
    }
    // The underline: back from under the end of the name, with a small hook at its start.
    {
        QList<QPointF> stroke;
        for (double t = 0; t <= 1.0; t += 0.025) {
            const double px = 224 - 196 * t + 10 * std::sin(t * M_PI);
            const double py = 122 + 10 * t - 6 * std::sin(t * M_PI) + 4 * std::exp(-30 * t);
            stroke.append(QPointF(px, py));
        }
        strokes.append(stroke);
    }
    return strokes;
}

void WriteOnPad(QWidget *ASurface)
{
    const auto send = [ASurface](QEvent::Type AType, const QPointF &APos) {
        const Qt::MouseButtons buttons = AType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(AType, APos, ASurface->mapToGlobal(APos), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(ASurface, &event);
    };
    for (const QList<QPointF> &stroke : SignatureStrokes()) {
        send(QEvent::MouseButtonPress, stroke.first());
        for (qsizetype i = 1; i < stroke.size(); ++i)
            send(QEvent::MouseMove, stroke.at(i));
        send(QEvent::MouseButtonRelease, stroke.last());
    }
}

// The list where it shows every card symbol: from a few rows above the first person with a medium in
// order (green). Persons with a medium had their card printed here, so they carry the printed mark (in
// the scratch copy only); the first of them is the current row.
void PrepareMainWindow(TfrmMain &AForm)
{
    TPersonTable &table = AForm.tblPersonen;
    const int rows = table.RowCount();
    int first = -1;
    for (int row = 0; row < rows && first < 0; ++row) {
        if (table.Integer(row, TPersonField::iCurrentKeyStatus) == 1)
            first = row;
    }
    if (first < 0)
        return;
    const int top = std::max(0, first - 10);
    const int visible =
        AForm.grdData->viewport()->height() / std::max(AForm.grdData->verticalHeader()->defaultSectionSize(), 1);
    for (int row = top; row < std::min(rows, top + visible); ++row) {
        const QString id = table.Text(row, TPersonField::cExtUserID);
        if (table.Integer(row, TPersonField::iCurrentKeyStatus) == 1 && !AForm.slPrinted.Contains(id))
            AForm.slPrinted.Add(id);
    }
    ApplyPrintedMarks(table, AForm.slPrinted);
    AForm.SetCurrentRow(first);
    AForm.grdData->scrollTo(AForm.grdData->model()->index(top, 0), QAbstractItemView::PositionAtTop);
}

} // namespace

int main(int argc, char *argv[])
{
    // The view preferences (the "registry") of a scratch account: the legend shows, the standard view applies.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        Err() << "Fehler: Kein temporärer Ordner." << Qt::endl;
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));

    TBadgoraApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QUILLdoor Badgora"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Bilder der Programmfenster für die Dokumentation, aus dem Programmordner BADGORA_HOME (Arbeitskopie)."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("out"), QStringLiteral("Zielordner der PNG-Dateien."), QStringLiteral("ORDNER")});
    parser.addOption({QStringLiteral("person"),
                      QStringLiteral("ExtUserID der Person für Karte und Unterschrift (Vorgabe P000003, mit Foto)."),
                      QStringLiteral("EXTID"), QStringLiteral("P000003")});
    parser.process(app);
    if (!parser.isSet(QStringLiteral("out"))) {
        Err() << "Aufruf: doc-screenshots --out ORDNER [--person EXTID]" << Qt::endl;
        return 2;
    }
    const QString out = QDir(parser.value(QStringLiteral("out"))).absolutePath();
    const QString person = parser.value(QStringLiteral("person"));
    QDir().mkpath(out);

    // Work on a copy of the program folder: the start-up writes the printed marks and views back.
    const QString home = QDir(ProgramFolder()).absolutePath();
    if (!QFileInfo::exists(home + QStringLiteral("/CONFIG.INI"))) {
        Err() << "Fehler: In \"" << home << "\" liegt keine CONFIG.INI (BADGORA_HOME setzen)." << Qt::endl;
        return 1;
    }
    const QString copy = scratch.filePath(QStringLiteral("home"));
    if (!CopyProgramFolder(home, copy)) {
        Err() << "Fehler: Der Programmordner kann nicht nach \"" << copy << "\" kopiert werden." << Qt::endl;
        return 1;
    }
    qputenv("BADGORA_HOME", QFile::encodeName(copy));
    qputenv("BADGORA_ENCODER_SIM_STATE", QFile::encodeName(copy + QStringLiteral("/Data/encoder-sim")));
    // The confirmation text the person signs, when the folder has none yet.
    if (ReadConfigMultiLine(QStringLiteral("DB2"), QStringLiteral("SignatureText")).isEmpty())
        WriteConfigMultiLine(QStringLiteral("DB2"), QStringLiteral("SignatureText"),
                             QStringLiteral("Ich bestätige den Empfang meines\r\n"
                                            "Ausweises und die Kenntnisnahme\r\n"
                                            "der Zutrittsregeln."));

    InstallQtDialogs(app);
    auto dialogs = std::make_shared<TUnattendedDialogs>();
    SetOperatorDialogs(dialogs);
    SetConnectDialog(nullptr);
    SetProgress(std::make_shared<TSilentProgress>());

    int result = 0;
    TCardImageFrontEnd cardFrontEnd;
    try {
        TStartup startup;
        if (!startup.Create()) {
            Err() << "Fehler: Das Programm startet nicht (Datenbanken?)." << Qt::endl;
            return 1;
        }
        TfrmMain &form = *startup.MainWindow();
        form.resize(1200, 800);
        form.show();
        Settle(300);
        if (dialogs->iErrors > 0 || form.tblPersonen.RowCount() == 0) {
            Err() << "Fehler: Das Hauptfenster hat keine Personen geladen (läuft der SHIP-Simulator?)." << Qt::endl;
            return 1;
        }
        const int cardRow = form.tblPersonen.FindExtUserID(person);
        if (cardRow < 0) {
            Err() << "Fehler: Die Person " << person << " gibt es nicht." << Qt::endl;
            return 1;
        }
        const QString name = form.tblPersonen.Text(cardRow, TPersonField::cVorname) + QLatin1Char(' ') +
                             form.tblPersonen.Text(cardRow, TPersonField::cNachname);

        PrepareMainWindow(form);
        Settle();
        if (!SavePicture(form.grab(), out, QStringLiteral("main-window.png")))
            result = 1;

        {
            TfrmSettings settings(&form);
            // The demo's card printer is a queue of the encoder stand-in that the system may not know.
            const QString printer = ReadConfigIni(QStringLiteral("Badgora"), QStringLiteral("Printer"));
            if (!printer.isEmpty() && settings.cobPrinter->findText(printer) < 0) {
                settings.cobPrinter->addItem(printer);
                settings.cobPrinter->setCurrentIndex(settings.cobPrinter->count() - 1);
            }
            settings.show();
            Settle();
            if (!SavePicture(settings.grab(), out, QStringLiteral("settings.png")))
                result = 1;
            settings.pgcMain->setCurrentIndex(1);
            Settle();
            if (!SavePicture(settings.grab(), out, QStringLiteral("settings-db.png")))
                result = 1;
            settings.reject();
        }

        {
            TfrmSignature signature(&form);
            if (!signature.Init(person, name)) {
                result = 1;
            } else {
                signature.show();
                Settle();
                WriteOnPad(signature.STPadCapt1);
                Settle();
                if (!SavePicture(signature.grab(), out, QStringLiteral("signature-capture.png")))
                    result = 1;
            }
            signature.reject();
        }

        SetReportFrontEnd(&cardFrontEnd);
        QString error;
        if (!form.CardPrintJob().PrintIdCard(person, form.tblPersonen, error, QString(), true) ||
            cardFrontEnd.Card.isNull()) {
            Err() << "Fehler: Die Karte wird nicht gezeichnet: " << error << Qt::endl;
            result = 1;
        } else if (!SavePicture(QPixmap::fromImage(cardFrontEnd.Card), out, QStringLiteral("card.png"))) {
            result = 1;
        }
        SetReportFrontEnd(nullptr);
        form.close();
    } catch (const std::exception &AError) {
        SetReportFrontEnd(nullptr);
        Err() << "Fehler: " << QString::fromUtf8(AError.what()) << Qt::endl;
        return 1;
    }
    if (dialogs->iErrors > 0)
        result = 1;
    return result;
}
