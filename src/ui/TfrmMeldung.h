#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// The progress window "Information": a bold line of text over a bar, shown without blocking while
// a long step keeps the user-interface thread busy. A plain top-level widget rather than a QDialog,
// so Escape cannot take it away in the middle of a step.
class TfrmMeldung : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMeldung(QWidget *AParent = nullptr);

    // Shows AText and moves the bar (see AMax), then lets pending events run so the window repaints.
    void SetTextAndPos(const QString &AText, int APos);

    // Maximum of the bar; -1 selects the running indicator, which ignores the positions given.
    int AMax = 0;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    int AIntPos = 0;
    QLabel *lblText = nullptr;
    QProgressBar *pBar1 = nullptr;
};
