#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// One element of a template file: the report, a page, a band, a view or anything unknown.
// The raw attributes (in file order), text and child elements are the single source of truth,
// so content the program does not understand is written back unchanged; the typed accessors
// read from and write into those attributes.
class TReportObject {
public:
    enum class TKind { Report, Page, ReportTitle, PageHeader, MasterData, PageFooter, OtherBand,
                       Memo, Picture, Line, Shape, Barcode, Container, Unknown };
    enum class THAlign { Left, Right, Center, Block };
    enum class TVAlign { Top, Bottom, Center };
    enum class TOrientation { Portrait, Landscape };
    enum class TShapeKind { Rectangle, RoundRectangle, Ellipse, Other };
    enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
    enum TFrameSide { ftLeft = 1, ftRight = 2, ftTop = 4, ftBottom = 8 };

    using TAttribute = QPair<QString, QString>;

    TReportObject() = default;
    explicit TReportObject(const QString &AClassName);

    const QString &ClassName() const { return FClassName; }
    TKind Kind() const;
    bool IsBand() const;
    bool IsView() const;

    // Raw access; Attribute() gives ADefault when the attribute is missing.
    const QList<TAttribute> &Attributes() const { return FAttributes; }
    bool HasAttribute(const QString &AName) const;
    QString Attribute(const QString &AName, const QString &ADefault = QString()) const;
    // Replaces the value in place (keeping the order) or appends a new attribute. Setting the value an
    // attribute already has keeps the bytes it was read with.
    void SetAttribute(const QString &AName, const QString &AValue);
    void RemoveAttribute(const QString &AName);
    const QString &InnerText() const { return FInnerText; }
    void SetInnerText(const QString &AText);

    // Reading keeps each value's bytes as the file holds them (entity references still escaped, code-page
    // bytes undecoded), so an unedited value is written back byte for byte.
    void AddAttributeAsWritten(const QString &AName, const QString &AValue, const QByteArray &AWritten);
    void SetInnerTextAsWritten(const QString &AText, const QByteArray &AWritten);
    // The bytes kept from reading; empty when the value was set or changed since.
    const std::optional<QByteArray> &WrittenAttribute(qsizetype AIndex) const { return FWrittenValues.at(AIndex); }
    const std::optional<QByteArray> &WrittenInnerText() const { return FWrittenInnerText; }
    // The kept bytes, else AValue escaped for an attribute in UTF-8 (or, with AAsciiOnly, non-ASCII characters
    // as character references for a file in a single-byte code page). Only tests call this today; kept as
    // part of the template model.
    QByteArray AttributeAsWritten(const QString &AName, bool AAsciiOnly = false) const;
    static QByteArray EscapedAttribute(const QString &AValue, bool AAsciiOnly);
    static QByteArray EscapedText(const QString &AText, bool AAsciiOnly);
    const QList<TReportObject> &Children() const { return FChildren; }
    QList<TReportObject> &Children() { return FChildren; }
    const TReportObject *Child(const QString &AClassName) const;
    TReportObject *Child(const QString &AClassName);
    // Bands and views below this element (pages hold bands, bands and pages hold views).
    QList<const TReportObject *> Objects() const;

    QString Name() const { return Attribute(QStringLiteral("Name")); }
    double Left() const { return Number(QStringLiteral("Left")); }
    double Top() const { return Number(QStringLiteral("Top")); }
    double Width() const { return Number(QStringLiteral("Width")); }
    double Height() const { return Number(QStringLiteral("Height")); }
    void SetGeometry(double ALeft, double ATop, double AWidth, double AHeight);

    // Numbers and flags; missing or malformed values give the default.
    double Number(const QString &AName, double ADefault = 0) const;
    void SetNumber(const QString &AName, double AValue);
    qint64 Integer(const QString &AName, qint64 ADefault = 0) const;
    bool Flag(const QString &AName, bool ADefault) const;
    void SetFlag(const QString &AName, bool AValue);

    // Page
    double PaperWidth() const { return Number(QStringLiteral("PaperWidth"), 210); }
    double PaperHeight() const { return Number(QStringLiteral("PaperHeight"), 297); }
    int PaperSize() const { return static_cast<int>(Integer(QStringLiteral("PaperSize"), 9)); }
    double LeftMargin() const { return Number(QStringLiteral("LeftMargin")); }
    double RightMargin() const { return Number(QStringLiteral("RightMargin")); }
    double TopMargin() const { return Number(QStringLiteral("TopMargin")); }
    double BottomMargin() const { return Number(QStringLiteral("BottomMargin")); }
    TOrientation Orientation() const;
    void SetOrientation(TOrientation AValue);

    // Band
    QString DataSetName() const;
    QString Filter() const { return Attribute(QStringLiteral("Filter")); }
    int RowCount() const { return static_cast<int>(Integer(QStringLiteral("RowCount"))); }

    // Memo and barcode text: "Text", "Memo.Text" attribute or a Memo.Text child.
    QString Text() const;
    void SetText(const QString &AText);
    QString FontName() const { return Attribute(QStringLiteral("Font.Name"), QStringLiteral("Arial")); }
    int FontHeight() const { return static_cast<int>(Integer(QStringLiteral("Font.Height"), -13)); }
    int FontStyle() const { return static_cast<int>(Integer(QStringLiteral("Font.Style"))); }
    qint64 FontColor() const { return Integer(QStringLiteral("Font.Color")); }
    THAlign HAlign() const;
    void SetHAlign(THAlign AValue);
    TVAlign VAlign() const;
    // Sides as TFrameSide bits; the file may hold a number or a set such as "ftLeft,ftTop".
    int FrameTyp() const;
    // "Fill.BackColor", else "Color"; clNone when neither is given.
    qint64 FillColor() const;
    bool WordWrap() const { return Flag(QStringLiteral("WordWrap"), true); }
    int Rotation() const { return static_cast<int>(Integer(QStringLiteral("Rotation"))); }

    // Picture
    QString FileLink() const { return Attribute(QStringLiteral("FileLink")); }
    bool Stretched() const { return Flag(QStringLiteral("Stretched"), true); }
    bool KeepAspectRatio() const { return Flag(QStringLiteral("KeepAspectRatio"), true); }
    bool Center() const { return Flag(QStringLiteral("Center"), false); }
    // The bytes of "Picture.PropData" (or of a page's "BackPicture.PropData") as stored; PictureImage() gives
    // the image file inside them (UReportPicture), a PNG placeholder for a metafile, empty without a picture.
    QByteArray PictureData(const QString &AAttribute = QStringLiteral("Picture.PropData")) const;
    // Only tests call this today; kept as part of the template model.
    QByteArray PictureImage(const QString &AAttribute = QStringLiteral("Picture.PropData")) const;
    // AData as stored; ReportPictureData() gives the layout that the original designer reads.
    void SetPictureData(const QByteArray &AData);

    // Shape and barcode
    TShapeKind ShapeKind() const;
    QString BarType() const { return Attribute(QStringLiteral("BarType")); }
    QString Expression() const { return Attribute(QStringLiteral("Expression")); }

    // Equal content: class, attributes, text and children as read; the bytes they were written with do not count.
    bool operator==(const TReportObject &AOther) const;

private:
    QString FClassName;
    QList<TAttribute> FAttributes;
    QList<std::optional<QByteArray>> FWrittenValues; // parallel to FAttributes
    QString FInnerText;
    std::optional<QByteArray> FWrittenInnerText;
    QList<TReportObject> FChildren;
};
