#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QObject>
#include <QPixmap>

class QToolBar;
class QMenu;
class QMenuBar;

// The look shared by all windows: the action symbols in 16 and 24 pixels, the card symbols of the key
// status, the printer symbol of the printed column, the grid styles and the fixed office style of tool
// bars and menus. It holds no data of the persons. The symbols are drawn once, at creation, so the
// program needs no image files.
class TdtmGlobal : public QObject {
    Q_OBJECT

public:
    // The action symbols; the same index serves both sizes.
    enum TImage : int {
        imgClose,      // door with arrow
        imgSettings,   // gear wheels
        imgReports,    // pie chart
        imgBadgora,    // card with bar code
        imgCancelKey,  // red cross
        imgPrinter,    // printer
        imgReload,     // green arrow down
        imgPreview,    // printer with magnifier
        imgHelp,       // question mark
        cImageCount
    };

    // The card symbols of the legend and the key status column.
    enum TCard : int { crdLightBlue, crdGreen, crdOrange, crdRed, cCardCount };

    explicit TdtmGlobal(QObject *AParent = nullptr);
    ~TdtmGlobal() override;

    // The symbol in both sizes (16 and 24 pixels), so menus and tool bars pick theirs.
    QIcon Icon(TImage AImage) const;
    QPixmap Image16(TImage AImage) const;
    QPixmap Image24(TImage AImage) const;

    QPixmap CardSymbol(TCard ACard) const;
    // The card of a key status code: 0 light blue, 1 green, 2 and 3 orange, 4 and 5 red; a null pixmap
    // for every other value.
    QPixmap KeyStatusSymbol(int AKeyStatus) const;
    QPixmap PrinterSymbol() const { return FPrinter; }

    // The grid styles (StyleContentOdd, StyleHead, StyleSelected) are applied by ApplyGridStyle (ui/TDataGrid.h).

    // Tool bars without drag grip, and tool bars and menus in the fixed white office style whatever the
    // platform's theme says.
    void ApplyToolBarStyle(QToolBar *AToolBar) const;
    void ApplyMenuStyle(QMenuBar *AMenuBar) const;
    void ApplyMenuStyle(QMenu *AMenu) const;

private:
    QPixmap FImages16[cImageCount];
    QPixmap FImages24[cImageCount];
    QPixmap FCards[cCardCount];
    QPixmap FPrinter;
};

// The global data module; null until start-up creates it.
extern TdtmGlobal *dtmGlobal;
