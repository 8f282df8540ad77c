#pragma once

#include <QByteArray>
#include <QImage>

// Pictures as templates store them: the hex attribute "Picture.PropData" (or "BackPicture.PropData") holds a
// Delphi property stream, a property "Data" (VCL) or "PNG" (FMX) with the binary value, which for "Data" is the
// graphic's class name (a length byte and e.g. "TPNGObject", "TJPEGImage") and the graphic's own stream
// (TBitmap and TJPEGImage put a 4-byte size before the file). The image is recognised by its bytes.

enum class TReportPictureFormat { None, Png, Jpeg, Bmp, Gif, Emf, Wmf, Unknown };

// The format of an image file by its first bytes.
TReportPictureFormat ReportPictureFormat(const QByteArray &AFile);
// The image file inside stored picture data (already converted from hex); empty when there is none.
// Data that is an image file itself is returned as it is.
QByteArray ReportPictureFile(const QByteArray &AData, TReportPictureFormat *AFormat = nullptr);
// The picture to draw: the image, a grey placeholder of the metafile's size for EMF and WMF (which are not
// drawn), a null image when there is no picture or its bytes are no image.
QImage ReportPictureImage(const QByteArray &AData);
// The stored form of an image file for "Picture.PropData", as the VCL designer writes a PNG.
QByteArray ReportPictureData(const QByteArray &APng);
