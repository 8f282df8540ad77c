/*
 * Builds a modal message box from a type, a text and a set of buttons, and ends it with a modal
 * result. The constructor does all the layout and keeps each button under its kind, so that Button
 * can find it later. A click reaches ButtonClicked with the kind captured at creation, and that
 * kind decides between closing the box and asking for help. Escape and the close box take the
 * separate way through reject.
 */
#include "ui/TMessageDlg.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Object names make the buttons reachable by findChild and style sheets independently of their
// captions, which the caller can influence.
QString ButtonName(TMsgDlgBtn AButton)
{
    switch (AButton) {
    case TMsgDlgBtn::mbYes: return QStringLiteral("btnYes");
    case TMsgDlgBtn::mbNo: return QStringLiteral("btnNo");
    case TMsgDlgBtn::mbOK: return QStringLiteral("btnOK");
    case TMsgDlgBtn::mbCancel: return QStringLiteral("btnCancel");
    case TMsgDlgBtn::mbAbort: return QStringLiteral("btnAbort");
    case TMsgDlgBtn::mbRetry: return QStringLiteral("btnRetry");
    case TMsgDlgBtn::mbIgnore: return QStringLiteral("btnIgnore");
    case TMsgDlgBtn::mbAll: return QStringLiteral("btnAll");
    case TMsgDlgBtn::mbNoToAll: return QStringLiteral("btnNoToAll");
    case TMsgDlgBtn::mbYesToAll: return QStringLiteral("btnYesToAll");
    case TMsgDlgBtn::mbHelp: return QStringLiteral("btnHelp");
    case TMsgDlgBtn::mbClose: return QStringLiteral("btnClose");
    }
    // The switch has no default, so compilers can warn when a new kind lacks a name; a value
    // outside the enum ends here with an empty name.
    return QString();
}

QString TypeTitle(TMsgDlgType AType)
{
    switch (AType) {
    case TMsgDlgType::mtInformation: return QStringLiteral("Information");
    case TMsgDlgType::mtConfirmation: return QStringLiteral("Bestätigen");
    case TMsgDlgType::mtError: return QStringLiteral("Fehler");
    }
    return QString();
}

QStyle::StandardPixmap TypeIcon(TMsgDlgType AType)
{
    switch (AType) {
    case TMsgDlgType::mtInformation: return QStyle::SP_MessageBoxInformation;
    case TMsgDlgType::mtConfirmation: return QStyle::SP_MessageBoxQuestion;
    case TMsgDlgType::mtError: return QStyle::SP_MessageBoxCritical;
    }
    return QStyle::SP_MessageBoxInformation;
}

} // namespace

TMessageDlg::TMessageDlg(TMsgDlgType AType, const QString &AText, const TMsgDlgButtons &AButtons,
                         const QStringList &ACaptions, QWidget *AParent)
    : QDialog(AParent)
{
    setModal(true);
    setWindowTitle(TypeTitle(AType));

    lblIcon = new QLabel(this);
    lblIcon->setObjectName(QStringLiteral("lblIcon"));
    // The style sets the size in logical pixels, and the device pixel ratio keeps the symbol sharp
    // on scaled screens: 32 at ratio 2 asks for 64 real pixels.
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    lblIcon->setPixmap(
        style()->standardIcon(TypeIcon(AType), nullptr, this).pixmap(QSize(iconSize, iconSize), devicePixelRatio()));
    lblIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Plain text, so that a "<" in a name or an answer of the server is shown as it is.
    const QString text = DisplayText(AText);
    lblText = new QLabel(text, this);
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setTextFormat(Qt::PlainText);
    lblText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblText->setWordWrap(true);
    // A wrapping label would otherwise shrink to a narrow column; long lines wrap at about 80 characters.
    const QFontMetrics metrics(lblText->font());
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // The width follows the longest line up to the limit. With an average letter of 7 pixels the
    // limit is 560: a line of 300 asks for 301, while one of 900 gets 560 and wraps.
    lblText->setMinimumWidth(std::min(widest + 1, metrics.averageCharWidth() * 80));

    auto *textRow = new QHBoxLayout;
    textRow->addWidget(lblIcon);
    textRow->addSpacing(style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, this));
    textRow->addWidget(lblText, 1);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    // Captions are taken by position while looping over the buttons, so the list must hold one for
    // each button in the same order.
    const QStringList captions = ButtonCaptions(AButtons, ACaptions);
    qsizetype i = 0;
    for (TMsgDlgBtn kind : AButtons) {
        auto *button = new QPushButton(captions.at(i++), this);
        button->setObjectName(ButtonName(kind));
        // The kind is captured by value, since the loop variable is gone by the time of the click.
        connect(button, &QPushButton::clicked, this, [this, kind] { ButtonClicked(kind); });
        buttonRow->addWidget(button);
        FButtons[kind] = button;
    }
    buttonRow->addStretch();

    TMsgDlgBtn defaultKind;
    // The kind is read only when the call reports a default button. It must be one of the buttons
    // created above, since it is looked up among them.
    if (DefaultButtonOf(AButtons, defaultKind)) {
        FButtons.at(defaultKind)->setDefault(true);
        FButtons.at(defaultKind)->setFocus();
    }

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(textRow);
    layout->addSpacing(style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, this));
    layout->addLayout(buttonRow);
    // Ties the box to the size its content needs, so it cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Gives null for a kind this box was not built with, so callers have to check.
QPushButton *TMessageDlg::Button(TMsgDlgBtn AButton) const
{
    const auto found = FButtons.find(AButton);
    return found == FButtons.end() ? nullptr : found->second;
}

QString TMessageDlg::DisplayText(const QString &AText)
{
    QString text = AText;
    // The pair is replaced first; the other way round "a\r\nb" would become two line breaks and
    // show an empty line.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// Replaces the dialog's own reject, which would end with QDialog's Rejected code and not with a
// modal result of this family.
void TMessageDlg::reject()
{
    // Escape and the close box count as Cancel whichever buttons the box has.
    done(mrCancel);
}

void TMessageDlg::ButtonClicked(TMsgDlgBtn AButton)
{
    // Help leaves the box open with no result, so the user still has to answer; other buttons
    // close it.
    if (AButton == TMsgDlgBtn::mbHelp)
        emit HelpRequested();
    else
        done(ModalResultOf(AButton));
}
