/*
 * Shows a small fixed-size progress window, a line of text above a bar, which a long step updates
 * through SetTextAndPos. Both that method and showEvent run the pending events, so the window can
 * paint although the caller keeps the thread busy. AMax decides whether the bar follows the
 * caller's position or the counter AIntPos, which showEvent sets back to 0.
 */
#include "ui/TfrmMeldung.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

#include <algorithm>

namespace {

constexpr int cClientWidth = 426;
constexpr int cClientHeight = 61;
constexpr int cBarWidth = 405;
constexpr int cBarHeight = 16;

} // namespace

TfrmMeldung::TfrmMeldung(QWidget *AParent)
    : QWidget(AParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmMeldung"));
    setWindowTitle(QStringLiteral("Information"));
    setWindowModality(Qt::NonModal);
    setFixedSize(cClientWidth, cClientHeight);

    QFont font = QApplication::font();
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma")))
        font.setFamily(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);

    lblText = new QLabel(this);
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setTextFormat(Qt::PlainText);
    lblText->setAlignment(Qt::AlignCenter);
    QFont bold = font;
    bold.setBold(true);
    lblText->setFont(bold);
    lblText->setGeometry(8, 8, cClientWidth - 16, 18);

    pBar1 = new QProgressBar(this);
    pBar1->setObjectName(QStringLiteral("pBar1"));
    pBar1->setTextVisible(false);
    pBar1->setGeometry((cClientWidth - cBarWidth) / 2, 34, cBarWidth, cBarHeight);
}

void TfrmMeldung::SetTextAndPos(const QString &AText, int APos)
{
    lblText->setText(AText);
    pBar1->setMinimum(0);
    // Running indicator: each call is one tick on a range of 0 to 100. When the counter goes from
    // 99 to 100 it restarts at 0, so the bar never looks finished.
    if (AMax == -1) {
        ++AIntPos;
        if (AIntPos > 99)
            AIntPos = 0;
        pBar1->setMaximum(100);
        pBar1->setValue(AIntPos);
    } else {
        pBar1->setMaximum(AMax);
        // QProgressBar ignores a value outside its range; a native bar shows it as empty or full.
        pBar1->setValue(std::clamp(APos, pBar1->minimum(), pBar1->maximum()));
    }
    // Handles queued events for the whole thread, not just this window, so other handlers may run
    // before the call returns.
    QCoreApplication::processEvents();
}

void TfrmMeldung::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    // Centred here, where the size of the window's border is known.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->geometry().center());
        move(frame.topLeft());
    }
    AIntPos = 0;
    QCoreApplication::processEvents();
}
